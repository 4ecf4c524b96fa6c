#pragma once
// The row of the manual firmware-update window (identifier "kCellIdentifier"): the speaker's
// name and software version, a progress bar with its percentage and a state text.
//
// fill() is the one place of the rules for what the row shows in each state:
// - no update needed: bar and percentage hidden, "COM_SID_CURRENT_LASTEST_VERSION", the state
//   text's constraint (its distance from the version text) 2 points;
// - updating: a 10-point bar with 30-point ticks at progress / 100, the percentage "<progress>%"
//   and "HTS_SID_INITIALIZING_DOT"; a progress outside 0 to 100 shows at the nearer end;
// - complete: a full bar, "100%" and "COM_SID_UPDATE_COMPLETE";
// - failed: bar and percentage hidden and "COM_UPDATE_FAILED".
// Bar and percentage shown, the constraint is kStateTextConstraint. Texts are plain text.
//
// Main thread only.

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QWTCustomProgressIndicator;

namespace Ui {
class ZQSpeakerUpdateListCellView;
}

class ZQSpeakerUpdateListCellView : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("kCellIdentifier");
    static constexpr int kRowHeight = 98;
    static constexpr int kBarHeight = 10;
    static constexpr int kTickHeight = 30;
    static constexpr int kStateTextConstraint = 34;
    static constexpr int kStateTextConstraintWithoutBar = 2;

    enum class State { NoUpdate, Updating, Complete, Failed };

    explicit ZQSpeakerUpdateListCellView(QWidget *parent = nullptr);
    ~ZQSpeakerUpdateListCellView() override;

    // progress counts only while updating (0 to 100).
    void fill(const QString &name, const QString &version, State state, int progress = 0);

    QLabel *speakerName() const;
    QLabel *speakerVersion() const;
    QWTCustomProgressIndicator *progressbar() const;
    QLabel *upgradeStatusText() const;
    QLabel *downloadedOrNotText() const;
    // The state text's distance below the version text.
    int downloadedOrNotConstraint() const { return m_constraint; }
    void setDownloadedOrNotConstraint(int points);

private:
    std::unique_ptr<Ui::ZQSpeakerUpdateListCellView> m_ui;
    int m_constraint = kStateTextConstraint;
};
