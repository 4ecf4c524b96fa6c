/*
 * Picks the privacy-policy text for a locale and keeps the stored list of speakers whose terms
 * stay hidden. loadText() chains the steps: termsKey() turns the locale into a number,
 * resourceName() turns that into a file name, and the file is read from the documents resources. A
 * list object is a copy of what the defaults hold; add() and remove() refresh that copy, change it
 * and write it back whole.
 */
#include "ui/settings/ZQTermsPolicy.h"

#include "model/ZQRequestConstants.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Resources.h"

#include <QVariantList>

#include <array>

namespace {

// Indexed by the number termsKey() returns, so the order is fixed by that method: moving an entry
// would show a user another language's text.
const std::array<const char *, ZQTermsPolicy::kNumberOfTexts> kTermsPolicyNames = {
    "Terms_KOR",         "dnk_dan_pp_14",     "nld_nld_pp_14",     "fra_fra_pp_14",    "deu_deu_pp_14",
    "ita_ita_pp_14",     "nor_nor_pp_14",     "pol_pol_pp_14",     "esp_spa_pp_14",    "swe_swe_pp_14",
    "chn_zho_pp_150310", "hkg_eng_pp_150227", "gbr_eng_pp_150227", "usa_eng_pp_150227",
};

} // namespace

int ZQTermsPolicy::termsKey(const QLocale &locale)
{
    const QString language = QLocale::languageToCode(locale.language());
    const QString script = QLocale::scriptToCode(locale.script());
    const QString region = QLocale::territoryToCode(locale.territory());
    if (language == QLatin1String("en"))
        return region == QLatin1String("GB") ? 12 : 13;
    // Matched by language alone, so fr-CA gives 3 just as fr-FR does.
    static const std::pair<const char *, int> kPlain[] = {{"da", 1}, {"nl", 2}, {"fr", 3}, {"de", 4}, {"it", 5},
                                                         {"nb", 6}, {"pl", 7}, {"es", 8}, {"sv", 9}};
    for (const auto &[code, key] : kPlain)
        if (language == QLatin1String(code))
            return key;
    // Script is tested before region, so zh-Hans-HK gives 10, not 11. Chinese that matches neither
    // rule falls through to 13.
    if (language == QLatin1String("zh")) {
        if (script == QLatin1String("Hans"))
            return 10;
        if (region == QLatin1String("HK") || script == QLatin1String("Hant"))
            return 11;
    }
    if (language == QLatin1String("ko"))
        return 0;
    return 13;
}

QString ZQTermsPolicy::resourceName(int key)
{
    return key >= 0 && key < kNumberOfTexts ? QString::fromLatin1(kTermsPolicyNames[size_t(key)]) : QString();
}

QString ZQTermsPolicy::loadText(const QLocale &locale)
{
    const QString name = resourceName(termsKey(locale));
    const QString text = qm::Resources::readText(QStringLiteral("documents"), name, QStringLiteral("txt"));
    if (text.isNull())
        qm::log(QStringLiteral("Terms text %1 not found among the resources").arg(name));
    return text;
}

ZQDoNotShowAgainList ZQDoNotShowAgainList::load()
{
    ZQDoNotShowAgainList list;
    for (const QVariant &entry : qm::Defaults::standard().listValue(QString(kDoNotShowAgainKey)))
        list.m_addresses.append(entry.toString());
    return list;
}

bool ZQDoNotShowAgainList::contains(const QString &address) const
{
    return !address.isEmpty() && m_addresses.contains(address);
}

void ZQDoNotShowAgainList::add(const QString &address)
{
    if (address.isEmpty())
        return;
    reload();
    // Tested after the reload, so an address that another window has just stored is not appended a
    // second time.
    if (m_addresses.contains(address))
        return;
    m_addresses.append(address);
    store();
}

void ZQDoNotShowAgainList::remove(const QString &address)
{
    if (address.isEmpty())
        return;
    reload();
    // Removing an address that is not listed changes nothing, yet the list is still written back.
    m_addresses.removeOne(address);
    store();
}

void ZQDoNotShowAgainList::reload()
{
    // Another terms window may have stored a change since this copy was read.
    *this = load();
}

void ZQDoNotShowAgainList::setListed(const QString &address, bool listed)
{
    if (listed)
        add(address);
    else
        remove(address);
}

void ZQDoNotShowAgainList::store() const
{
    QVariantList stored;
    for (const QString &entry : m_addresses)
        stored.append(entry);
    auto &defaults = qm::Defaults::standard();
    defaults.setList(QString(kDoNotShowAgainKey), stored);
    defaults.sync();
}
