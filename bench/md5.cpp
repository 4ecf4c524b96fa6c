// MD5 over a media-sized buffer (the served-file names and browse ids are MD5 digests).

#include "upnp/uuid/Md5.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_Md5(benchmark::State &state)
{
    std::vector<unsigned char> data(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 131);
    unsigned char digest[16];
    for (auto _ : state) {
        MD5Context c;
        MD5Init(&c);
        MD5Update(&c, data.data(), data.size());
        MD5Final(digest, &c);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

// A path-sized text, then 4 MiB and 32 MiB of a song file.
BENCHMARK(BM_Md5)->Arg(96)->Arg(4 << 20)->Arg(32 << 20);
