/*
 * Forwards to the shared MD5 routines on the embedded context: md5_init first, then md5_append as
 * needed, then md5_finish for the digest.
 */
#include "dms/util/Md5State.h"

void md5_init(md5_state_t *pms)
{
    MD5Init(&pms->context);
}

void md5_append(md5_state_t *pms, const md5_byte_t *data, size_t nbytes)
{
    MD5Update(&pms->context, data, nbytes);
}

void md5_finish(md5_state_t *pms, md5_byte_t digest[16])
{
    MD5Final(digest, &pms->context);
}

void md5_process(md5_state_t *pms, const md5_byte_t block[64])
{
    MD5Transform(pms->context.state, block);
}
