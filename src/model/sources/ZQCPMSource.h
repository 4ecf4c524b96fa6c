#pragma once
// One outside music service as a speaker reaches it: sends the service's browse, paging, search,
// sub-menu and play commands, and holds what their answers leave behind (filled by the handlers).

#include "model/sources/ZQSource.h"
#include "model/ZQTemplateManager.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

inline constexpr QLatin1String kCPMSortTypeDate{"date"};
inline constexpr QLatin1String kCPMSortTypeName{"name"};
inline constexpr QLatin1String kCPMSortOrderDescending{"desc"};
inline constexpr QLatin1String kCPMSortOrderAscending{"asc"};

class ZQCPMSourceSubMenu
{
public:
    static std::shared_ptr<ZQCPMSourceSubMenu> subMenuWithName(const QString &name, const QString &identifier);
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }

private:
    QString m_name;
    QString m_identifier;
};

class ZQCPMSource : public ZQSource
{
    QM_SOURCE_KIND(ZQCPMSource)
public:
    using Items = QList<std::shared_ptr<ZQMusicItem>>;
    using SubMenus = QList<std::shared_ptr<ZQCPMSourceSubMenu>>;

    using ZQSource::ZQSource;

    void getCurrentRadioListFromIndex(quint64 start, quint64 count);
    virtual void selectRadioListWithContentId(const QString &contentId, quint64 start, quint64 count);
    virtual void selectUpperRadioListFromIndex(quint64 start, quint64 count);
    virtual void browseMainFromIndex(quint64 start, quint64 count);
    void searchQuery(const QString &text, quint64 start, quint64 count);
    void universalSearchQuery(const QString &request, quint64 start, quint64 count);
    void playMusicItem(const std::shared_ptr<ZQMusicItem> &item);
    void playMusicItem(const std::shared_ptr<ZQMusicItem> &item, const std::shared_ptr<ZQSpeakerLink> &speaker);
    void playSelected(const Items &items);
    // A play as sent: its command and values, the queue start set before it (if any) and the
    // speaker it went to.
    struct PlayRequest
    {
        QString command;
        TemplateValues values;
        std::optional<quint64> queueStart;
        std::weak_ptr<ZQSpeakerLink> target;
    };
    // Sends a play (queue start, command, then the play mark) and keeps it as the last one sent.
    void sendPlayRequest(const PlayRequest &request);
    // The play sent last, once: the speaker's play notification names no command, so whoever
    // follows it takes the request here; a play mark that finds none was no play of this source.
    std::optional<PlayRequest> takeSentPlayRequest();
    void playCpPlaylistSelectedTrack(const std::shared_ptr<ZQMusicItem> &item);
    void skipCurrentTrack();
    void setPreviousTrack();
    void setNewRepeatMode(const QString &mode);
    void setNewShuffleMode(const QString &mode);
    void cpSubMenu();
    // An index outside the sub-menus (e.g. before their answer) is ignored with a log line;
    // whether the selection went out.
    bool setSelectCpSubMenuWithIndex(quint64 index, quint64 start, quint64 count);
    void takePlaylist() override;

    // The search text as the speaker expects it: HTML entities, then every reserved character
    // percent-encoded.
    static QString encodedSearchText(const QString &text);
    // "<item>id</item>" per item, ordered by content id as numbers; ids are escaped.
    static QString playSelectionMarkup(const Items &items);
    // "<item>id</item>" per item in the given order, ids escaped.
    static QString itemsMarkup(const Items &items);

    bool isSignedIn() const { return m_signedIn; }
    void setSignedIn(bool signedIn) { m_signedIn = signedIn; }
    QString username() const { return m_username; }
    void setUsername(const QString &name) { m_username = name; }
    SubMenus submenus() const { return m_submenus; }
    void setSubmenus(const SubMenus &menus) { m_submenus = menus; }
    quint64 selectedSubmenuIndex() const { return m_selectedSubmenuIndex; }
    void setSelectedSubmenuIndex(quint64 index) { m_selectedSubmenuIndex = index; }
    std::shared_ptr<ZQCPMSourceSubMenu> currentSubMenu() const { return m_currentSubMenu; }
    void setCurrentSubMenu(std::shared_ptr<ZQCPMSourceSubMenu> menu) { m_currentSubMenu = std::move(menu); }
    // Replaced as a whole by each answer, so a reader holding the old list keeps a whole list.
    Items currentRadioList() const { return m_currentRadioList; }
    void setCurrentRadioList(const Items &items) { m_currentRadioList = items; }
    quint64 totalItemsCount() const { return m_totalItemsCount; }
    void setTotalItemsCount(quint64 count) { m_totalItemsCount = count; }
    quint64 startItemsIndex() const { return m_startItemsIndex; }
    void setStartItemsIndex(quint64 index) { m_startItemsIndex = index; }
    quint64 currentItemsCount() const { return m_currentItemsCount; }
    void setCurrentItemsCount(quint64 count) { m_currentItemsCount = count; }
    QString categoryName() const { return m_categoryName; }
    void setCategoryName(const QString &name) { m_categoryName = name; }
    QString ParentCategoryName() const { return m_parentCategoryName; }
    void setParentCategoryName(const QString &name) { m_parentCategoryName = name; }
    bool isCategoryRoot() const { return m_categoryRoot; }
    void setCategoryRoot(bool root) { m_categoryRoot = root; }
    QString searchQueryText() const { return m_searchQueryText; }
    void setSearchQueryText(const QString &text) { m_searchQueryText = text; }

protected:
    // Sends to the source's own speaker (nothing when it has none).
    void sendToSpeaker(const QString &templateName, const TemplateValues &values = {});
    static void sendToSelectedSpeaker(const QString &templateName, const TemplateValues &values = {});
    static QString number(quint64 value) { return QString::number(value); }

private:
    bool m_signedIn = false;
    QString m_username;
    SubMenus m_submenus;
    quint64 m_selectedSubmenuIndex = 0;
    std::shared_ptr<ZQCPMSourceSubMenu> m_currentSubMenu;
    Items m_currentRadioList;
    quint64 m_totalItemsCount = 0;
    quint64 m_startItemsIndex = 0;
    quint64 m_currentItemsCount = 0;
    QString m_categoryName;
    QString m_parentCategoryName;
    bool m_categoryRoot = false;
    QString m_searchQueryText;
    std::optional<PlayRequest> m_sentPlay;
};
