/*
 * Builds a small window around the shared playlist name form and turns what the user does there
 * into m_playlist, the one result runModalForNewPlaylist reads when the modal loop ends. OK sends
 * the typed text and the stored names through ZQPlaylistNameRule; a refusal leaves the window
 * open, while an accepted name is stored before the window closes, so its position can then be
 * looked up.
 */
#include "ui/library/ZQCreatePlaylistViewController.h"

#include "model/content/ZQPlaylist.h"
#include "model/content/ZQPlaylistsManager.h"
#include "platform/Resources.h"
#include "ui/library/ZQPlaylistNameForm.h"
#include "ui/library/ZQPlaylistNameRule.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/platform/Color.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQWindow.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

ZQCreatePlaylistViewController::ZQCreatePlaylistViewController(QObject *parent) : ZQShellComponent(parent)
{
    auto *window = new ZQWindow;
    window->setObjectName(QStringLiteral("ZQCreatePlaylistViewController"));
    window->customize();
    window->setBackgroundColor(Qt::white);
    // The look of the playlist pop-ups: a white plate in a grey line with its own close, no bar.
    window->titleBar()->hide();
    // Hiding the bar is paired with a height of zero, so that no strip is kept for it above the
    // plate.
    window->setTitleBarHeight(0);
    setView(window);

    m_mainView = ZQMiniPopupController::makePlate();
    m_mainView->setObjectName(QStringLiteral("mainView"));
    auto *main = new QVBoxLayout(m_mainView);
    auto *close = new QPushButton(QStringLiteral("\u00d7"));
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFlat(true);
    // The cross takes no focus, so a click on it or the Tab key does not pull the focus out of the
    // name field.
    close->setFocusPolicy(Qt::NoFocus);
    qm::ui::setTextColor(close, Qt::black);
    connect(close, &QPushButton::clicked, this, &ZQCreatePlaylistViewController::cancelClicked);
    main->addWidget(close, 0, Qt::AlignRight);
    m_upperView = new QWidget;
    m_upperView->setObjectName(QStringLiteral("upperView"));
    auto *upper = new QVBoxLayout(m_upperView);
    upper->setContentsMargins(0, 0, 0, 0);
    // The heading as the playlist pop-ups show theirs, then their prompt, field and buttons.
    m_titleText = new QLabel;
    m_titleText->setObjectName(QStringLiteral("titleText"));
    m_titleText->setTextFormat(Qt::PlainText);
    m_titleText->setAlignment(Qt::AlignCenter);
    QFont heading = QApplication::font();
    heading.setBold(true);
    heading.setPointSize(16);
    m_titleText->setFont(heading);
    qm::ui::setTextColor(m_titleText, Qt::black);
    ZQPlaylistNameForm form = ZQPlaylistNameForm::make(QStringLiteral("enterNameLabel"), QStringLiteral("cancelButton"),
                                                       QStringLiteral("okButton"));
    m_enterNameLabel = form.prompt;
    m_playlistNameTextField = form.field;
    // The validator is a child of the field and goes with it.
    m_playlistNameTextField->setValidator(new ZQLengthRestrictedTextFieldCell(m_playlistNameTextField));
    m_cancelButton = form.cancel;
    m_okButton = form.confirm;
    upper->addWidget(m_titleText);
    upper->addWidget(form.upper, 1);
    main->addWidget(m_upperView, 1);
    main->addWidget(form.lower);
    window->setContentView(m_mainView);
    // As large as its content, as the pop-ups are.
    window->resize(window->sizeHint());

    // The interface's texts, then the field takes the focus.
    m_titleText->setText(qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    // Named for the window manager too; the heading says it inside.
    window->setWindowTitle(m_titleText->text());
    m_enterNameLabel->setText(qm::localized("HTS_ENTER_TITLE"));
    m_okButton->setText(qm::localized("COM_TV_SID_OK"));
    m_cancelButton->setText(qm::localized("COM_SID_CANCEL"));
    m_playlistNameTextField->setFocus();
    // Called by hand because textChanged is connected further down: the field starts empty, so OK
    // starts disabled.
    controlTextDidChange();

    connect(m_playlistNameTextField, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    // Return bypasses the OK button, so the button's state is checked here; otherwise Return in an
    // empty field would reach the name check.
    connect(m_playlistNameTextField, &QLineEdit::returnPressed, this, [this] {
        if (m_okButton->isEnabled())
            createPlaylistClicked();
    });
    connect(m_okButton, &QPushButton::clicked, this, &ZQCreatePlaylistViewController::createPlaylistClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &ZQCreatePlaylistViewController::cancelClicked);
}

ZQCreatePlaylistViewController::~ZQCreatePlaylistViewController() = default;

ZQWindow *ZQCreatePlaylistViewController::window() const
{
    // The cast relies on the constructor, which gives setView a ZQWindow.
    return static_cast<ZQWindow *>(view());
}

void ZQCreatePlaylistViewController::controlTextDidChange()
{
    m_okButton->setEnabled(!m_playlistNameTextField->text().isEmpty());
}

void ZQCreatePlaylistViewController::refuse(const QString &key, bool clearField)
{
    if (clearField)
        m_playlistNameTextField->clear();
    // The toast lies over the upper part, which leaves the buttons below it uncovered.
    ZQToastPopup::showToastPopupWithMessage(qm::localized(key), m_upperView);
}

void ZQCreatePlaylistViewController::createPlaylistClicked()
{
    // Names are read from the store at each click, so a playlist added while the window is open
    // takes part in the check.
    const ZQPlaylistNameRule::Verdict verdict =
        ZQPlaylistNameRule::check(m_playlistNameTextField->text(), ZQPlaylistNameRule::storedNames());
    if (!verdict.accepted()) {
        refuse(verdict.refusalKey, verdict.clearField);
        return;
    }
    // The member is set before close(), because runModalForNewPlaylist reads it as soon as the
    // modal loop returns.
    m_playlist = ZQPlaylist::playlistWithName(verdict.name, ZQPlaylist::Songs());
    ZQPlaylistsManager::sharedInstance().addPlaylist(m_playlist);
    window()->close();
}

void ZQCreatePlaylistViewController::cancelClicked()
{
    // A null playlist is how a cancelled run is told from a stored one.
    m_playlist.reset();
    window()->close();
}

std::optional<int> ZQCreatePlaylistViewController::runModalForNewPlaylist()
{
    // The main window dims behind it, as behind the playlist pop-ups.
    QPointer<QWidget> behind = ZQMiniPopupController::mainContentView();
    // When the content view lies in this very window there is nothing behind to dim, and the
    // loader would cover the dialog itself.
    if (behind && behind->window() == window())
        behind = nullptr;
    if (behind)
        ZQDimViewController::presentLoaderOnView(behind);
    window()->runModal();
    // Tested again because the modal loop runs events: the view may be deleted meanwhile, which
    // turns the QPointer null.
    if (behind)
        ZQDimViewController::removeLoaderFromView(behind);
    if (!m_playlist)
        return std::nullopt;
    const auto playlists = ZQPlaylistsManager::sharedInstance().playlists();
    // Shared pointers compare by address, so this finds the very playlist that OK stored and not
    // another of the same name.
    const qsizetype index = playlists.indexOf(m_playlist);
    if (index < 0)
        return std::nullopt;
    return int(index);
}
