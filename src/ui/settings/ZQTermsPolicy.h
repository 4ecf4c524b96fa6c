#pragma once
// What the two terms windows share: the settings window's terms page and the per-speaker terms
// window of the main window (ZQTermAndConditionsForOneSpeaker).
//
// ZQTermsPolicy: the privacy-policy text in the user's language. The language number comes from
// the locale's language, script and region codes, the first rule that matches:
//   en-GB 12, en 13, da 1, nl 2, fr 3, de 4, it 5, nb 6, pl 7, es 8, sv 9, zh-Hans 10,
//   zh-HK or zh-Hant 11, ko 0, anything else 13;
// each number names one text resource (documents/<name>.txt, UTF-8). A missing resource gives an
// empty text and a log line; no other language stands in for it.
//
// ZQDoNotShowAgainList: the hardware addresses of the speakers whose terms are not to be shown
// again, an array of texts under "DoNotShowAgain" in the user defaults. Each change re-reads the
// stored list and is stored at once, so two open terms windows keep each other's changes. An
// empty address (a speaker that reported none) is never stored.
//
// Main thread only.

#include <QLocale>
#include <QString>
#include <QStringList>

struct ZQTermsPolicy
{
    static constexpr int kNumberOfTexts = 14;
    // The language number for `locale`.
    static int termsKey(const QLocale &locale);
    // The resource name of language number `key` ("usa_eng_pp_150227" for 13), empty outside 0..13.
    static QString resourceName(int key);
    // The policy text for `locale`; empty when its resource is missing.
    static QString loadText(const QLocale &locale);
};

class ZQDoNotShowAgainList
{
public:
    // The list as stored now.
    static ZQDoNotShowAgainList load();

    const QStringList &addresses() const { return m_addresses; }
    // False for an empty address.
    bool contains(const QString &address) const;
    // Appends the address unless it is listed or empty, then stores the list.
    void add(const QString &address);
    // Removes the first entry equal to the address, then stores the list.
    void remove(const QString &address);
    // The do-not-show-again box's change: add() when ticked, remove() when cleared.
    void setListed(const QString &address, bool listed);

private:
    // Reads the stored list again, so a write keeps the changes of other copies.
    void reload();
    void store() const;

    QStringList m_addresses;
};
