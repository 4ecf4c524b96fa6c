// The search side of the speaker bar: the search field and its scope (all sources or one), the
// service, media-server and local-library requests of a search, their timing and their texts.

#include "ui/shell/ZQSpeakerBarController.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/content/ZQGlobalSearchManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSource.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/sources/ZQSourceFactory.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/util/ZQMusicItemHelper.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQSearchField.h"

#include <QComboBox>
#include <QSet>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

namespace {

// Stands for this computer's library in the scope menu, and for a media server whose picture
// request brought no image.
const QString kComputerIcon = QStringLiteral("icon_s_devices_pc");

// Posted (no object) just before any pop-up button of the application opens its list.
const QString kPopUpButtonWillPopUp = QStringLiteral("ZQPopUpButtonWillPopUpNotification");

class ZQScopePopUpButton : public QComboBox
{
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        // Posted before the base call so that addItemsToSourceListMenu() has refilled the entries
        // by the time the list opens.
        qm::NotificationCenter::defaultCenter().post(kPopUpButtonWillPopUp);
        QComboBox::showPopup();
    }
};

// Escapes text for use in a request's elements and attribute values. Apostrophes are replaced
// after toHtmlEscaped(); done earlier, the ampersand of their entity would be escaped a second
// time.
QString xml(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;")).replace(QStringLiteral("&#39;"), QStringLiteral("&apos;"));
}

// Makes a square whatever the shape of the picture: 60 by 40 becomes 30 by 30 for a side of 30. A
// null image is logged and gives a null image back.
QImage resized(const QImage &image, int side)
{
    if (image.isNull()) {
        qm::log("Invalid Image");
        return {};
    }
    return image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Compares the objects themselves, not their identifiers, and is false for a null source or while
// there is no local source.
bool isLocal(const std::shared_ptr<ZQSource> &source)
{
    const auto local = ZQLocalSourceLink::localSource();
    return source && local && source == local;
}

// A scope entry's title, as the menu lists it and the scope control shows it.
QString scopeEntryTitle(const std::shared_ptr<ZQSource> &source)
{
    if (!source)
        return qm::localized("COM_LFD_TXT_PRIMARY_SOURCE_ALL");
    if (isLocal(source))
        return qm::localized("PC_APP_PENDING_STRING12");
    // Media servers keep the name they report, while a service's name is first turned into its
    // display name; both are then cut to the menu's length.
    if (std::dynamic_pointer_cast<ZQDMSSource>(source))
        return ZQSpeakerBarController::cutName(source->name());
    return ZQSpeakerBarController::cutName(ZQSourceListViewController::displayNameForService(source->name()));
}

// The same source in a scope list made anew: the same object, or one of the same kind and identifier.
bool sameScopeSource(const std::shared_ptr<ZQSource> &a, const std::shared_ptr<ZQSource> &b)
{
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    // Kind and identifier must both agree, so a service and a server that share an identifier stay
    // apart. The local library matches only as the same object, and two empty identifiers do not
    // count as equal.
    const bool server = std::dynamic_pointer_cast<ZQDMSSource>(a) != nullptr;
    const bool service = std::dynamic_pointer_cast<ZQCPMSource>(a) != nullptr;
    return !isLocal(a) && !isLocal(b) && server == (std::dynamic_pointer_cast<ZQDMSSource>(b) != nullptr)
        && service == (std::dynamic_pointer_cast<ZQCPMSource>(b) != nullptr) && !a->identifier().isEmpty()
        && a->identifier() == b->identifier();
}

} // namespace

// ---- views

void ZQSpeakerBarController::buildSearchViews(QHBoxLayout *row)
{
    // The widgets are made without a parent; adding them to the layouts hands them to the bar's
    // view, which then owns them.
    auto *scope = new ZQCustomColorView;
    scope->setObjectName(QStringLiteral("allButtonBackground"));
    scope->setBackgroundColor(qm::ui::rgb255(63, 63, 63));
    auto *scopeRow = new QHBoxLayout(scope);
    scopeRow->setContentsMargins(0, 0, 0, 0);
    // One control: a click on the words, the source's picture or the arrow opens the menu.
    m_searchMenuButton = new QPushButton;
    m_searchMenuButton->setObjectName(QStringLiteral("searchMenuButton"));
    m_searchMenuButton->setFlat(true);
    m_searchMenuButton->setCursor(Qt::PointingHandCursor);
    m_searchMenuButton->setToolTip(qm::localized("COM_LFD_TXT_PRIMARY_SOURCE_ALL"));
    auto *inside = new QHBoxLayout(m_searchMenuButton);
    inside->setContentsMargins(6, 0, 6, 0);
    inside->setSpacing(4);
    // Cut at the tail when a translation is longer than the button grows (kScopeMaxWidth).
    m_allButtonText = new ZQTailTruncatingLabel;
    m_allButtonText->setText(qm::localized("COM_LFD_TXT_PRIMARY_SOURCE_ALL"));
    m_allButtonText->setObjectName(QStringLiteral("allButtonText"));
    qm::ui::setTextColor(m_allButtonText, Qt::white);
    m_allButtonImage = new QLabel;
    m_allButtonImage->setObjectName(QStringLiteral("allButtonImage"));
    m_allButtonImage->setFixedSize(20, 20);
    m_allButtonImage->setScaledContents(true);
    m_allButtonImage->hide();
    // The chosen source's name beside its icon: an icon alone does not say which source it is.
    m_scopeNameText = new ZQTailTruncatingLabel;
    m_scopeNameText->setObjectName(QStringLiteral("scopeNameText"));
    qm::ui::setTextColor(m_scopeNameText, Qt::white);
    m_scopeNameText->hide();
    auto *arrow = new QLabel;
    arrow->setObjectName(QStringLiteral("searchMenuArrow"));
    arrow->setFixedSize(10, 10);
    arrow->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("content_sorting_down"), QSize(10, 10))));
    m_scopeArrow = arrow;
    // The labels lie on top of the button and would take the clicks meant for it, so they let
    // mouse events through.
    for (QWidget *part : {static_cast<QWidget *>(m_allButtonText), static_cast<QWidget *>(m_allButtonImage),
                          static_cast<QWidget *>(m_scopeNameText), static_cast<QWidget *>(arrow)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_allButtonText, 1);
    inside->addWidget(m_allButtonImage);
    inside->addWidget(m_scopeNameText, 1);
    inside->addWidget(arrow, 0, Qt::AlignVCenter);
    scopeRow->addWidget(m_searchMenuButton);
    m_allButtonBackground = scope;
    // Called only now, because fitScopeWidth() returns without doing anything until the
    // background, button, words and arrow are all set.
    fitScopeWidth();
    connect(m_searchMenuButton, &QPushButton::clicked, this, [this] { onSearchBarButton(); });

    m_sourceMenuButton = new ZQScopePopUpButton;
    m_sourceMenuButton->setObjectName(QStringLiteral("sourceMenuButton"));
    m_sourceMenuButton->hide();
    // The activated signal comes from a user's choice only, so setting the current entry in code
    // does not start a search.
    connect(m_sourceMenuButton, qOverload<int>(&QComboBox::activated), this, [this](int index) { menuButtonClicked(index); });

    auto *background = new ZQCustomColorView;
    background->setObjectName(QStringLiteral("searchBackground"));
    background->setBackgroundColor(qm::ui::rgb255(55, 55, 55));
    background->setFixedSize(200, 28);
    auto *fieldRow = new QHBoxLayout(background);
    fieldRow->setContentsMargins(4, 0, 4, 0);
    m_searchField = new ZQSearchField;
    m_searchField->setObjectName(QStringLiteral("searchField"));
    fieldRow->addWidget(m_searchField);
    // Return on an empty field ends the search instead of asking for an empty text.
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] {
        const QString text = m_searchField->text();
        if (text.isEmpty())
            didCancelSearch();
        else
            didSearchWithText(text);
    });
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        // A null search string means that no search is on. Typing a letter and deleting it again
        // before any search therefore posts no removal.
        if (text.isEmpty() && !m_searchString.isNull())
            didCancelSearch();
    });

    row->addWidget(scope, 0, Qt::AlignVCenter);
    row->addWidget(m_sourceMenuButton, 0, Qt::AlignVCenter);
    row->addWidget(background, 0, Qt::AlignVCenter);
    row->addSpacing(10);

    // Registered without a queue, unlike the bar's other observers: the entries must be in place
    // before showPopup() goes on to open the list. The notification carries no object, so another
    // pop-up button opening also refills this one.
    m_tokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
        kPopUpButtonWillPopUp, nullptr, nullptr, [this](const qm::Notification &) { addItemsToSourceListMenu(); }));
}

// Goes back to all sources in both the state and the control. It starts no search; a caller that
// wants the current text searched again does so itself.
void ZQSpeakerBarController::resetSearchScope()
{
    m_selectedMenu = 0;
    m_scopeSource.reset();
    if (m_allButtonText)
        m_allButtonText->show();
    if (m_allButtonImage)
        m_allButtonImage->hide();
    if (m_scopeNameText)
        m_scopeNameText->hide();
    fitScopeWidth();
}

void ZQSpeakerBarController::keepOrResetSearchScope()
{
    // The scope is a place in a list that is made anew: a renamed speaker or a resized bar lists
    // the same sources, so the chosen one stays; one that left the list gives all sources.
    if (m_selectedMenu != 0 && m_scopeSource) {
        // Place 0 is the null entry for all sources, so the search for the old choice starts at 1.
        // If a service listed before it has signed out, a choice at place 4 is found at 3, and
        // both the place and the object are renewed together. An empty list, as before the
        // providers have arrived, falls through to the reset.
        const auto list = CPSourcesList(speakers().selectedZQSpeaker());
        for (int i = 1; i < list.size(); ++i)
            if (sameScopeSource(list[i], m_scopeSource)) {
                m_selectedMenu = i;
                m_scopeSource = list[i];
                showScopeSource(scopeEntryTitle(list[i]));
                return;
            }
    }
    resetSearchScope();
}

// Swaps the words for the icon and the name. The tooltip holds the name in full, since the label
// may cut it at the control's greatest width.
void ZQSpeakerBarController::showScopeSource(const QString &name)
{
    if (m_allButtonText)
        m_allButtonText->hide();
    if (m_allButtonImage)
        m_allButtonImage->show();
    if (m_scopeNameText) {
        m_scopeNameText->setText(name);
        m_scopeNameText->setToolTip(name);
        m_scopeNameText->show();
    }
    fitScopeWidth();
}

// A push button takes its size hint from its own text and icon, not from a layout placed inside
// it, so the width is added up here. Words 50 wide need 6 + 52 + 4 + 10 + 6 = 78 and get the
// minimum of 90. A name 120 wide needs 6 + 20 + 4 + 122 + 4 + 10 + 6 = 172 and is held at 160.
void ZQSpeakerBarController::fitScopeWidth()
{
    if (!m_allButtonBackground || !m_searchMenuButton || !m_allButtonText || !m_scopeArrow)
        return;
    const auto *inside = m_searchMenuButton->layout();
    const QMargins margins = inside->contentsMargins();
    int content = 0;
    // Asks isHidden() and not isVisible(): before the window is shown nothing is visible, but a
    // label that was told to show already counts as not hidden.
    if (m_scopeNameText && !m_scopeNameText->isHidden()) {
        // The style may change the label's font when it is polished, so that happens before the
        // text is measured.
        m_scopeNameText->ensurePolished();
        content = m_allButtonImage->width() + inside->spacing()
            + m_scopeNameText->fontMetrics().horizontalAdvance(m_scopeNameText->text()) + 2;
    } else {
        m_allButtonText->ensurePolished();
        content = m_allButtonText->fontMetrics().horizontalAdvance(m_allButtonText->text()) + 2;
    }
    const int needed = margins.left() + content + inside->spacing() + m_scopeArrow->width() + margins.right();
    m_allButtonBackground->setFixedSize(qBound(kScopeMinWidth, needed, kScopeMaxWidth), 28);
}

void ZQSpeakerBarController::setScopeImage(const QImage &image)
{
    if (m_allButtonImage)
        m_allButtonImage->setPixmap(QPixmap::fromImage(image));
}

// Follows one speaker at a time. Dropping the old tokens first ends the interest in the previous
// speaker, also when there is no new one.
void ZQSpeakerBarController::observeSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    m_signInTokens.clear();
    if (!speaker)
        return;
    auto &center = qm::NotificationCenter::defaultCenter();
    for (const QString &name : {QString(kCPMSignInStatusNotification), QString(kCPMSignOutStatusNotification)})
        m_signInTokens.push_back(center.addObserver(name, speakerObject(speaker).get(), &qm::mainQueue(),
                                                    [this](const qm::Notification &) { refreshSearchOnSignInStateChanged(); }));
}

// Signing in or out changes which services take part, so a search in progress is begun again with
// the same text. Going through didSearchWithText() empties the old results and drops the requests
// still queued.
void ZQSpeakerBarController::refreshSearchOnSignInStateChanged()
{
    if (!m_searchString.isEmpty())
        didSearchWithText(m_searchString);
}

// ---- scope list and texts

QList<std::shared_ptr<ZQSource>> ZQSpeakerBarController::devicesSourceForCurrentSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    QList<std::shared_ptr<ZQSource>> servers;
    const auto set = speaker ? speaker->dmsSources() : nullptr;
    if (!set)
        return servers;
    // This computer can appear among the speaker's media servers too. It is left out here because
    // CPSourcesList() adds the local library as an entry of its own.
    const auto local = ZQLocalSourceLink::localSource();
    const QString localId = local ? local->identifier() : QString();
    for (const auto &server : set->allSources())
        if (server && server->identifier() != localId)
            servers.append(server);
    return servers;
}

QList<std::shared_ptr<ZQSource>> ZQSpeakerBarController::searchedServices(const std::shared_ptr<ZQSpeaker> &speaker)
{
    QList<std::shared_ptr<ZQSource>> services;
    if (!speaker)
        return services;
    // TuneIn takes part without a sign-in; the other services count only while signed in.
    for (const auto &service : ZQSourceFactory::sharedInstance().supportedCPMSourcesForSpeaker(speaker))
        if (service->isSignedIn() || service->identifier() == ZQSourceIDTuneIn)
            services.append(service);
    return services;
}

// The order is a contract: m_selectedMenu, the data of the menu's entries and the pop-up's indexes
// are all places in this list. With two services, the local library and one server, 0 is all
// sources, 1 and 2 the services, 3 the library and 4 the server. Without a local library the
// servers move up by one.
QList<std::shared_ptr<ZQSource>> ZQSpeakerBarController::CPSourcesList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    QList<std::shared_ptr<ZQSource>> list;
    if (!ZQSourceListViewController::cpListLoaded(speaker))
        return list;
    list.append(nullptr);
    list.append(searchedServices(speaker));
    if (const auto local = ZQLocalSourceLink::localSource())
        list.append(local);
    list.append(devicesSourceForCurrentSpeaker(speaker));
    return list;
}

// One service gives 1 second, none or two 1.5, three to five 2, and six or more 3. The test for
// exactly one has to come before the test for up to two.
std::chrono::milliseconds ZQSpeakerBarController::intervalForServiceCount(int count)
{
    using std::chrono::milliseconds;
    if (count == 1)
        return milliseconds(1000);
    if (count <= 2)
        return milliseconds(1500);
    if (count <= 5)
        return milliseconds(2000);
    return milliseconds(3000);
}

// The index is that of the request loops in cpSearchAll() and cpSearchWithCPMSource(), which run
// from 0 to 3 and so ask for songs, albums, artists and stations in turn.
QString ZQSpeakerBarController::getCategoryTabView(int index)
{
    switch (index) {
    case 0: return QStringLiteral("song");
    case 1: return QStringLiteral("album");
    case 2: return QStringLiteral("artist");
    case 3: return QStringLiteral("station");
    default: return QString();
    }
}

QString ZQSpeakerBarController::requestCPSearchXMLString(const QList<std::shared_ptr<ZQSource>> &services,
                                                         const QString &query, int index, const QString &timeStamp)
{
    QString text = QStringLiteral("CPM?cmd=<name>GlobalSearch</name><p type=\"str_arr\" name=\"cpnames\">");
    for (const auto &service : services)
        text += QStringLiteral("<item>%1</item>").arg(xml(service->name()));
    // All four values go into one arg() call, which fills the places in a single pass: a query
    // containing "%2" is sent as typed and not taken for a place to fill. Applying arg() to this
    // literal alone likewise leaves percent signs in the service names untouched. The request asks
    // for the first 20 hits of one type.
    text += QStringLiteral("</p><p type=\"str\" name=\"query\" val=\"%1\"/><p type=\"dec\" name=\"startindex\" val=\"%2\"/>"
                           "<p type=\"dec\" name=\"listcount\" val=\"20\"/><p type=\"str\" name=\"type\" val=\"%3\"/>"
                           "<p type=\"str\" name=\"timestamp\" val=\"%4\"/>")
                .arg(xml(query), QStringLiteral("0"), getCategoryTabView(index), timeStamp);
    return text;
}

QString ZQSpeakerBarController::requestDMSSearchXMLString(const QList<std::shared_ptr<ZQSource>> &servers,
                                                          const QString &query, const QString &timeStamp)
{
    QString text = QStringLiteral("UIC?cmd=<name>SearchUniversalQuery</name>");
    // The count has to agree with the number of device_udn parameters that follow, so both come
    // from the same list.
    text += QStringLiteral("<p type=\"dec\" name=\"devicecount\" val=\"%1\"/>").arg(servers.size());
    for (const auto &server : servers)
        text += QStringLiteral("<p type=\"str\" name=\"device_udn\" val=\"%1\"/>").arg(xml(server->identifier()));
    text += QStringLiteral("<p type=\"str\" name=\"filter\" val=\"%1\"/><p type=\"str\" name=\"category\" val=\"%2\"/>"
                           "<p type=\"str\" name=\"query\" val=\"%3\"/><p type=\"dec\" name=\"liststartindex\" val=\"%4\"/>"
                           "<p type=\"dec\" name=\"listcount\" val=\"%5\"/><p type=\"str\" name=\"timestamp\" val=\"%6\"/>")
                .arg(QStringLiteral("folder"), QStringLiteral("all"), xml(query), QStringLiteral("0"), QStringLiteral("30"),
                     timeStamp);
    return text;
}

// Writes the trimmed text back, so requests built later from m_searchString carry the trimmed form
// as well.
QString ZQSpeakerBarController::trimmedSearchString()
{
    m_searchString = m_searchString.trimmed();
    return m_searchString;
}

// Called when a request is sent, not when it is queued: the speaker, its services and the time
// stamp are those of that moment.
QString ZQSpeakerBarController::requestCPSearchAllXMLStringWithIndex(int index)
{
    return requestCPSearchXMLString(searchedServices(speakers().selectedZQSpeaker()), m_searchString, index,
                                    ZQMusicItemHelper::getCurrentTimeStamp());
}

QString ZQSpeakerBarController::requestCPSearchXMLStringWithIndex(int index, const std::shared_ptr<ZQSource> &service)
{
    return requestCPSearchXMLString({service}, m_searchString, index, ZQMusicItemHelper::getCurrentTimeStamp());
}

QString ZQSpeakerBarController::requestDMSSearchXMLStringForAllDevices()
{
    return requestDMSSearchXMLString(devicesSourceForCurrentSpeaker(speakers().selectedZQSpeaker()), m_searchString,
                                     ZQMusicItemHelper::getCurrentTimeStamp());
}

QString ZQSpeakerBarController::requestDMSSearchXMLString(const std::shared_ptr<ZQSource> &server)
{
    return requestDMSSearchXMLString({server}, m_searchString, ZQMusicItemHelper::getCurrentTimeStamp());
}

// Works in bottom-left coordinates and converts back, which puts the point 245 left of the
// window's right edge and 80 below its top. A window at (100, 50) that is 1200 wide gives (1055,
// 130).
QPoint ZQSpeakerBarController::scopeMenuPoint(const QRect &windowFrame)
{
    // On the screen, from the window's frame: x + width - 245, y + height - 80.
    const qm::ui::BottomLeft screen = qm::ui::BottomLeft::screen();
    const QRectF frame = screen.fromQt(QRectF(windowFrame));
    return screen.toQt({frame.x() + frame.width() - 245, frame.y() + frame.height() - 80});
}

QString ZQSpeakerBarController::cutName(const QString &name)
{
    return name.size() > 20 ? name.left(19) + QStringLiteral("...") : name;
}

// ---- searching

void ZQSpeakerBarController::sendToSelectedSpeaker(const QString &text)
{
    // The speaker selected at the time of sending gets the request, even if another one was
    // selected when the search began. Without a selection the text is dropped.
    if (const auto speaker = speakers().selectedZQSpeaker())
        speaker->performActionWithData(text);
}

void ZQSpeakerBarController::noteAskedSources(const QList<std::shared_ptr<ZQSource>> &sources)
{
    // Only a selected speaker is asked anything.
    if (!speakers().selectedZQSpeaker())
        return;
    // Null entries are skipped. A search over all sources comes here twice, for the services and
    // for the servers, and the names add up until removeAllGlobalSearchData() clears them.
    QStringList names;
    for (const auto &source : sources)
        if (source)
            names << source->name();
    ZQGlobalSearchManager::sharedInstance().addAskedSources(names);
}

// Must run before a new search queues anything: the requests remember the generation set here, and
// the asked sources they note would otherwise be cleared again. The search text is left alone, so
// a change of scope can reuse it.
void ZQSpeakerBarController::removeAllGlobalSearchData()
{
    // A new search: what an older one still had queued is not sent.
    ++m_searchGeneration;
    qm::NotificationCenter::defaultCenter().post(QStringLiteral("GlobalSearchShowLoader"));
    auto &store = ZQGlobalSearchManager::sharedInstance();
    if (!store.globalSearchCPResultDict().isEmpty())
        store.globalSearchCPResultDict().clear();
    if (!store.globalSearchDMSResultDict().isEmpty())
        store.globalSearchDMSResultDict().clear();
    if (!store.globalSearchMyMacResultDict().isEmpty())
        store.globalSearchMyMacResultDict().clear();
    store.clearAskedSources();
}

void ZQSpeakerBarController::didSearchWithText(const QString &text)
{
    // The old search is ended before the text changes, because queued requests read m_searchString
    // only when they are sent.
    removeAllGlobalSearchData();
    m_searchString = text;
    searchInScope();
}

// Picks the kind of search from the scope. It does not empty old results, so its callers run
// removeAllGlobalSearchData() first.
void ZQSpeakerBarController::searchInScope()
{
    if (m_selectedMenu == 0) {
        searchAllData();
        return;
    }
    const auto list = CPSourcesList(speakers().selectedZQSpeaker());
    // The list is made anew for each search and may have become shorter than the chosen place;
    // then nothing is asked.
    if (m_selectedMenu >= list.size())
        return;
    const auto source = list[m_selectedMenu];
    if (isLocal(source))
        myMacSearch();
    else if (std::dynamic_pointer_cast<ZQCPMSource>(source))
        cpSearchWithCPMSource(source);
    else if (source)
        dmsDeviceSearchWithDMSSource(source);
}

// Raising the generation keeps queued requests from being sent, and the null string marks that no
// search is on. The stored results are not emptied here; the next search does that.
void ZQSpeakerBarController::didCancelSearch()
{
    ++m_searchGeneration;
    m_searchString = QString();
    qm::NotificationCenter::defaultCenter().post(QStringLiteral("RemoveGlobalSearch"));
}

// The service and server requests are put on the main queue, while the local library is searched
// to the end before this returns.
void ZQSpeakerBarController::searchAllData()
{
    cpSearchAll();
    dmsSearchAll();
    myMacSearch();
}

void ZQSpeakerBarController::cpSearchAll()
{
    trimmedSearchString();
    const auto services = searchedServices(speakers().selectedZQSpeaker());
    noteAskedSources(services);
    const int count = int(services.size());
    const auto interval = intervalForServiceCount(count);
    std::weak_ptr<bool> alive = m_alive;
    const quint64 search = m_searchGeneration;
    // Sends one request per type, spread out by the number of services: with four services the
    // interval is 2 seconds, so songs go at 0, albums at 2, artists at 4 and stations at 6
    // seconds.
    for (int i = 0; i < 4; ++i)
        qm::mainQueue().after(interval * i, [this, alive, i, search] {
            // The liveness test has to stand first, since the generation is read through this. The
            // weak pointer expires when the bar's m_alive is destroyed.
            if (!alive.expired() && search == m_searchGeneration)
                sendToSelectedSpeaker(requestCPSearchAllXMLStringWithIndex(i));
        });
}

void ZQSpeakerBarController::cpSearchWithCPMSource(const std::shared_ptr<ZQSource> &service)
{
    trimmedSearchString();
    noteAskedSources({service});
    std::weak_ptr<bool> alive = m_alive;
    const quint64 search = m_searchGeneration;
    // With a single service the four types go out a fixed second apart. The captured pointer keeps
    // the service alive until the last request has had its turn.
    for (int i = 0; i < 4; ++i)
        qm::mainQueue().after(std::chrono::seconds(i), [this, alive, i, service, search] {
            if (!alive.expired() && search == m_searchGeneration)
                sendToSelectedSpeaker(requestCPSearchXMLStringWithIndex(i, service));
        });
}

void ZQSpeakerBarController::dmsSearchAll()
{
    trimmedSearchString();
    noteAskedSources(devicesSourceForCurrentSpeaker(speakers().selectedZQSpeaker()));
    std::weak_ptr<bool> alive = m_alive;
    const quint64 search = m_searchGeneration;
    // One request names all the servers, so nothing needs spacing out. The server list is read
    // again when the request is sent.
    qm::mainQueue().async([this, alive, search] {
        if (!alive.expired() && search == m_searchGeneration)
            sendToSelectedSpeaker(requestDMSSearchXMLStringForAllDevices());
    });
}

void ZQSpeakerBarController::dmsDeviceSearchWithDMSSource(const std::shared_ptr<ZQSource> &server)
{
    trimmedSearchString();
    // Only this server is recorded as asked, so the store's list of asked sources matches the
    // scope.
    noteAskedSources({server});
    std::weak_ptr<bool> alive = m_alive;
    const quint64 search = m_searchGeneration;
    qm::mainQueue().async([this, alive, server, search] {
        if (!alive.expired() && search == m_searchGeneration)
            sendToSelectedSpeaker(requestDMSSearchXMLString(server));
    });
}

// Searches the local library directly and writes into the result store. A category that gives no
// answer is not entered at all, whereas an answer without hits is entered as an empty list.
void ZQSpeakerBarController::myMacSearch()
{
    const QString text = trimmedSearchString();
    const auto local = ZQLocalSource::sharedLocalSource();
    auto &results = ZQGlobalSearchManager::sharedInstance().globalSearchMyMacResultDict();
    if (const auto artists = local->artistsWithName(text, 0, ZQLocalSource::kAllCount))
        results.insert(QStringLiteral("artist"), *artists);
    if (const auto albums = local->albumsWithName(text, 0, ZQLocalSource::kAllCount))
        results.insert(QStringLiteral("album"), *albums);
    // Songs by title, then those of a matching artist or album ("Ada" finds Ada Brook's songs),
    // each once, in that order.
    ZQGlobalSearchManager::Items songs;
    QSet<QString> seen;
    bool anyAnswer = false;
    // All three queries run before the loop starts, and their order decides where a song found
    // more than once is placed: at its first appearance.
    for (const auto &found : {local->songsSearchedWithTitle(text, 0, ZQLocalSource::kAllCount),
                              local->songsSearchedFromArtist(text, 0, ZQLocalSource::kAllCount),
                              local->songsSearchedFromAlbum(text, 0, ZQLocalSource::kAllCount)}) {
        if (!found)
            continue;
        anyAnswer = true;
        for (const auto &song : *found) {
            // A song is known by its media identifier, or by its content identifier when that is
            // empty. A song with neither cannot be compared and is kept each time it is found.
            const QString key = song ? (song->mediaId().isEmpty() ? song->contentId() : song->mediaId()) : QString();
            if (song && (key.isEmpty() || !seen.contains(key))) {
                seen.insert(key);
                songs.append(song);
            }
        }
    }
    if (anyAnswer)
        results.insert(QStringLiteral("song"), songs);
    // Posted only while a single source is the scope. After a search over all sources the results
    // are in the store, but nothing is announced here.
    if (m_selectedMenu != 0)
        qm::NotificationCenter::defaultCenter().post(QStringLiteral("GlobalSearchMyMacResultDidChange"));
}

// ---- the scope menu and pop-up

QMenu *ZQSpeakerBarController::getHiddenItems()
{
    if (!m_scopeMenu)
        m_scopeMenu = new QMenu(view());
    // Clearing deletes the entries the menu owns, which is why the picture callback below holds
    // its entry through a QPointer.
    m_scopeMenu->clear();
    m_scopeMenu->setTitle(qm::localized("COM_LFD_TXT_PRIMARY_SOURCE_ALL"));
    const auto list = CPSourcesList(speakers().selectedZQSpeaker());
    std::weak_ptr<bool> alive = m_alive;
    for (int i = 0; i < list.size(); ++i) {
        const auto &source = list[i];
        QAction *entry = nullptr;
        if (!source) {
            entry = m_scopeMenu->addAction(qm::localized("COM_LFD_TXT_PRIMARY_SOURCE_ALL"));
        } else if (isLocal(source)) {
            entry = m_scopeMenu->addAction(qm::localized("PC_APP_PENDING_STRING12"));
            entry->setIcon(QIcon(QPixmap::fromImage(resized(qm::ui::imageNamed(kComputerIcon), 30))));
        } else if (auto server = std::dynamic_pointer_cast<ZQDMSSource>(source)) {
            entry = m_scopeMenu->addAction(cutName(server->name()));
            if (!server->thumbnailImage().isNull()) {
                entry->setIcon(QIcon(QPixmap::fromImage(resized(server->thumbnailImage(), 30))));
            } else {
                // Kept on the server; only this entry (if it still exists) is updated.
                QPointer<QAction> weakEntry = entry;
                std::weak_ptr<ZQDMSSource> weakServer = server;
                ZQDMSSource::requestThumbnailForDMSSource(server, [weakEntry, weakServer](const QImage &image) {
                    // The entry and the server's picture are changed on the main queue, whichever
                    // thread the answer comes in on. The menu may have been refilled or the server
                    // dropped by then, so both are held weakly.
                    qm::mainQueue().async([weakEntry, weakServer, image] {
                        const auto server = weakServer.lock();
                        if (!server)
                            return;
                        // A missing picture is replaced by the computer icon and stored, so the
                        // next opening of the menu finds an image and need not ask again.
                        server->setThumbnailImage(image.isNull() ? qm::ui::imageNamed(kComputerIcon) : image);
                        if (weakEntry)
                            weakEntry->setIcon(QIcon(QPixmap::fromImage(resized(server->thumbnailImage(), 30))));
                    });
                });
            }
        } else {
            entry = m_scopeMenu->addAction(scopeEntryTitle(source));
            entry->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(source->iconName()))));
        }
        // menuItemSelected() uses this number to find the entry again and take over its icon and
        // text.
        entry->setData(i);
        connect(entry, &QAction::triggered, this, [this, i] { menuItemSelected(i); });
    }
    return m_scopeMenu;
}

void ZQSpeakerBarController::onSearchBarButton()
{
    QMenu *menu = getHiddenItems();
    QWidget *window = view() ? view()->window() : nullptr;
    // popup() returns at once; the choice arrives later through the entry's triggered signal.
    menu->popup(scopeMenuPoint(window ? window->frameGeometry() : QRect()));
}

void ZQSpeakerBarController::menuItemSelected(int tag)
{
    if (tag == 0) {
        resetSearchScope();
    } else {
        m_selectedMenu = tag;
        const auto list = CPSourcesList(speakers().selectedZQSpeaker());
        // If the list has become shorter than the chosen place, no source is remembered and the
        // entry's own text serves as the name shown below.
        m_scopeSource = tag < list.size() ? list[tag] : nullptr;
        QImage image;
        QString title;
        if (m_scopeMenu)
            for (QAction *entry : m_scopeMenu->actions())
                if (entry->data().toInt() == tag) {
                    image = entry->icon().pixmap(30, 30).toImage();
                    title = entry->text();
                }
        setScopeImage(image);
        showScopeSource(m_scopeSource ? scopeEntryTitle(m_scopeSource) : title);
    }
    // A change of scope repeats the current search in the new scope. With no text, or only spaces,
    // just the scope changes.
    if (!trimmedSearchString().isEmpty()) {
        removeAllGlobalSearchData();
        searchInScope();
    }
}

void ZQSpeakerBarController::addItemsToSourceListMenu()
{
    if (!m_sourceMenuButton)
        return;
    // Refilling changes the current index several times; the blocker keeps those signals from
    // reaching any listener.
    const QSignalBlocker blocker(m_sourceMenuButton);
    m_sourceMenuButton->clear();
    m_sourceMenuButton->addItem(qm::localized("COM_LFD_TXT_PRIMARY_SOURCE_ALL"));
    const auto list = CPSourcesList(speakers().selectedZQSpeaker());
    // Starts at 1 because element 0 is null and has no name to read; its entry was added above,
    // even when the list is empty.
    for (int i = 1; i < list.size(); ++i)
        m_sourceMenuButton->addItem(std::dynamic_pointer_cast<ZQCPMSource>(list[i])
                                        ? ZQSourceListViewController::displayNameForService(list[i]->name())
                                        : list[i]->name());
    // The first entry is there in any case, so the upper bound is at least 0. A scope at place 5
    // with only three entries shows the last one, index 2.
    m_sourceMenuButton->setCurrentIndex(qBound(0, m_selectedMenu, m_sourceMenuButton->count() - 1));
}

// The index is a place in CPSourcesList(), as addItemsToSourceListMenu() filled the pop-up in that
// order; 0 means all sources.
void ZQSpeakerBarController::menuButtonClicked(int index)
{
    if (index > 0) {
        m_allButtonImage->show();
        m_selectedMenu = index;
        const auto list = CPSourcesList(speakers().selectedZQSpeaker());
        m_scopeSource = index < list.size() ? list[index] : nullptr;
        // The one control names the source in its label, as the pop-up lists it.
        if (m_sourceMenuButton && index < m_sourceMenuButton->count())
            m_allButtonText->setText(m_sourceMenuButton->itemText(index));
    } else {
        // The words are put back before the reset, because resetSearchScope() measures them to set
        // the control's width.
        m_allButtonText->setText(qm::localized("COM_LFD_TXT_PRIMARY_SOURCE_ALL"));
        resetSearchScope();
    }
    if (!trimmedSearchString().isEmpty()) {
        removeAllGlobalSearchData();
        searchInScope();
    }
}
