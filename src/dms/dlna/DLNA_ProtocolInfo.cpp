/*
 * Splits a protocolInfo text into its fields in a private copy and fills a record with table
 * indexes and flags. The transfer protocol and the MIME type come first; what follows is cut at
 * each ';' or ':' and handed piece by piece to a parameter reader, which may still replace the
 * MIME type.
 */
#include "dms/dlna/DLNA_ProtocolInfo.h"

#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/dlna/DLNA_MimeType.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kProtocolInfoInvalid = 35;

void readParameter(char *param, ProtocolInfoRecord *record)
{
    if (strstr(param, "ORG_PN")) {
        const char *eq = strchr(param, '=');
        record->profile = DlanProfile_DetermineProfile(eq ? eq + 1 : "");
        if (record->profile == 0)
            Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "Profile %s is not defined\n", eq ? eq + 1 : "");
    } else if (strstr(param, "ORG_OP")) {
        // "ORG_OP=01" sets timeSeek to 0 and rangeSeek to 1; a single digit leaves rangeSeek as it
        // was.
        const char *eq = strchr(param, '=');
        if (eq && eq[1]) {
            record->timeSeek = eq[1] == '1';
            if (eq[2])
                record->rangeSeek = eq[2] == '1';
        }
    } else if (!strstr(param, "ORG_MAXSP") && !strstr(param, "ORG_FLAGS")) {
        if (strchr(param, '*')) {
            record->profile = DLNA_PROFILE_ANY;
        } else if (strstr(param, "ORG_CI")) {
            const char *eq = strchr(param, '=');
            if (eq && eq[1]) {
                record->converted = eq[1] == '1';
                // With two digits the second one decides, so "01" gives 1.
                if (eq[2])
                    record->converted = eq[2] == '1';
            }
        }
    }
    if (strstr(param, "DTCP1HOST"))
        record->dtcpProtected = 1;
    if (strstr(param, "CONTENTFORMAT")) {
        char *quote = strchr(param, '"');
        const size_t len = strlen(param);
        // Something must follow the opening quote. The quoted type then replaces the one read from
        // the third field.
        if (quote && len > 0 && quote < param + len - 1) {
            param[len - 1] = '\0'; // the closing quote
            record->mimeType = MimeType_DetermineMimeType(quote + 1);
        }
    }
}

} // namespace

int ProtocolInfo_ParseProtocolInfo(const char *text, ProtocolInfoRecord *record)
{
    if (!text || !record)
        return ZLT_ERR_NULL_PARAM;
    memset(record, 0, sizeof(*record));
    record->text = text;
    char *copy = strdup(text);
    if (!copy)
        return ZLT_ERR_MEMORY;
    int result = kProtocolInfoInvalid;
    char *colon = strchr(copy, ':');
    if (colon) {
        *colon = '\0';
        record->transferProtocol = TransferProtocol_DetermineProtocol(copy);
        char *network = colon + 1;
        // An unknown protocol is 0 and ends the parse here with result 35.
        char *colon2 = record->transferProtocol ? strchr(network, ':') : nullptr;
        if (colon2 && colon2[1]) {
            char *mime = colon2 + 1;
            const size_t mimeLen = strcspn(mime, ";:");
            // There must be a separator and something after it: "http-get:*:audio/mpeg:" fails,
            // while "http-get:*:audio/mpeg:*" passes and its last "*" sets DLNA_PROFILE_ANY.
            if (mime[mimeLen] && mime[mimeLen + 1]) {
                mime[mimeLen] = '\0';
                record->mimeType = MimeType_DetermineMimeType(mime);
                char *rest = mime + mimeLen + 1;
                while (*rest) {
                    const size_t n = strcspn(rest, ";:");
                    // Noted before the separator is overwritten, so the step below skips a
                    // separator but stays on the final terminator.
                    const bool more = rest[n] != '\0';
                    rest[n] = '\0';
                    if (n > 0)
                        readParameter(rest, record);
                    rest += n + (more ? 1 : 0);
                }
                result = 0;
            }
        }
    }
    free(copy);
    return result;
}
