#include "ui/library/ZQCreatePlaylistViewController.h"

#include "model/content/ZQPlaylist.h"
#include "model/content/ZQPlaylistsManager.h"
#include "platform/Resources.h"
#include "ui/library/ZQPlaylistNameRule.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/platform/Color.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQWindow.h"

#include <QHBoxLayout>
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
    window->titleBar()->setTitleBarColor(qm::ui::colorWithRed(221 / 255.0, 221 / 255.0, 221 / 255.0, 1));
    window->titleBar()->setTitleColor(Qt::black);
    window->resize(kWindowWidth, kWindowHeight);
    setView(window);

    m_mainView = new QWidget;
    m_mainView->setObjectName(QStringLiteral("mainView"));
    auto *main = new QVBoxLayout(m_mainView);
    m_upperView = new QWidget;
    m_upperView->setObjectName(QStringLiteral("upperView"));
    auto *upper = new QVBoxLayout(m_upperView);
    m_titleText = new QLabel;
    m_titleText->setObjectName(QStringLiteral("titleText"));
    m_titleText->setTextFormat(Qt::PlainText);
    m_titleText->setAlignment(Qt::AlignCenter);
    QFont bold = m_titleText->font();
    bold.setBold(true);
    m_titleText->setFont(bold);
    m_enterNameLabel = new QLabel;
    m_enterNameLabel->setObjectName(QStringLiteral("enterNameLabel"));
    m_enterNameLabel->setTextFormat(Qt::PlainText);
    m_playlistNameTextField = new QLineEdit;
    m_playlistNameTextField->setObjectName(QStringLiteral("playlistNameTextField"));
    m_playlistNameTextField->setValidator(new ZQLengthRestrictedTextFieldCell(m_playlistNameTextField));
    upper->addWidget(m_titleText);
    upper->addWidget(m_enterNameLabel);
    upper->addWidget(m_playlistNameTextField);
    auto *buttons = new QHBoxLayout;
    m_cancelButton = new QPushButton;
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_okButton = new QPushButton;
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    main->addWidget(m_upperView, 1);
    main->addLayout(buttons);
    for (QLabel *label : {m_titleText.data(), m_enterNameLabel.data()})
        qm::ui::setTextColor(label, Qt::black);
    window->setContentView(m_mainView);

    // The interface's texts, then the field takes the focus.
    m_titleText->setText(qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    // Named for the window manager too; the heading already says it inside.
    window->setWindowTitle(m_titleText->text());
    window->titleBar()->setDrawsTitle(false);
    m_enterNameLabel->setText(qm::localized("HTS_ENTER_TITLE"));
    m_okButton->setText(qm::localized("COM_TV_SID_OK"));
    m_cancelButton->setText(qm::localized("COM_SID_CANCEL"));
    m_playlistNameTextField->setFocus();
    controlTextDidChange();

    connect(m_playlistNameTextField, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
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
    ZQToastPopup::showToastPopupWithMessage(qm::localized(key), m_upperView);
}

void ZQCreatePlaylistViewController::createPlaylistClicked()
{
    const ZQPlaylistNameRule::Verdict verdict =
        ZQPlaylistNameRule::check(m_playlistNameTextField->text(), ZQPlaylistNameRule::storedNames());
    if (!verdict.accepted()) {
        refuse(verdict.refusalKey, verdict.clearField);
        return;
    }
    m_playlist = ZQPlaylist::playlistWithName(verdict.name, ZQPlaylist::Songs());
    ZQPlaylistsManager::sharedInstance().addPlaylist(m_playlist);
    window()->close();
}

void ZQCreatePlaylistViewController::cancelClicked()
{
    m_playlist.reset();
    window()->close();
}

std::optional<int> ZQCreatePlaylistViewController::runModalForNewPlaylist()
{
    window()->runModal();
    if (!m_playlist)
        return std::nullopt;
    const auto playlists = ZQPlaylistsManager::sharedInstance().playlists();
    const qsizetype index = playlists.indexOf(m_playlist);
    if (index < 0)
        return std::nullopt;
    return int(index);
}
