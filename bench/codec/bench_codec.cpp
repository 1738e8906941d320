// bench_codec.cpp: the codec's speed on the client's two hot messages: encoding its search
// request (seed words, one database, relevance feedback, 40 documents wanted) and decoding a
// search response of 40 full document headers.
#include <benchmark/benchmark.h>

#include <vector>

#include "ir/cutil.h"
#include "ir/wprot.h"
#include "ir/zprot.h"
#include "tests/codec/samples.h"

namespace {

constexpr long ROOM = 30000;  // the client's message room

// The search request the client builds for one source: makeWAISSearch + makeSearchAPDU +
// writeSearchAPDU, then the records released as the client releases them.
void BM_EncodeSearchRequest(benchmark::State& state) {
  std::vector<char> buffer(ROOM);
  DocObj* feedback[3] = {makeDocObjUsingWholeDocument(codec_samples::any_of("0 2341 /data/demo/whales.txt"), nullptr),
                         makeDocObjUsingWholeDocument(codec_samples::any_of("0 977 /data/demo/ships.txt"), nullptr),
                         nullptr};
  char seeds[] = "whales ships harpoon north atlantic";
  char database[] = "demo";
  const char* databases[] = {database, nullptr};
  long bytes = 0;
  for (auto _ : state) {
    WAISSearch* info = makeWAISSearch(seeds, feedback, nullptr, 1, nullptr, nullptr, 40);
    SearchAPDU* query = makeSearchAPDU(30, 5000, 30, 1, "", databases, "3", nullptr, nullptr, info);
    long room = ROOM;
    char* end = writeSearchAPDU(query, buffer.data(), &room);
    benchmark::DoNotOptimize(end);
    bytes += ROOM - room;
    CSTFreeWAISSearch(info);
    freeSearchAPDU(query);
  }
  state.SetBytesProcessed(bytes);
  state.counters["bytes/msg"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
  for (int i = 0; i < 2; i++) freeDocObj(feedback[i]);
}
BENCHMARK(BM_EncodeSearchRequest);

// readSearchResponseAPDU on a response of 40 full headers, then the client's two frees.
void BM_DecodeSearchResponse40Headers(benchmark::State& state) {
  WAISSearchResponse* info = codec_samples::headers_info(40);
  SearchResponseAPDU* sent = codec_samples::search_response(true, info);
  std::vector<char> message = codec_samples::encode(writeSearchResponseAPDU, sent, ROOM);
  freeSearchResponseAPDU(sent);
  freeWAISSearchResponse(info);
  if (message.empty()) {
    state.SkipWithError("the response does not fit the room");
    return;
  }
  for (auto _ : state) {
    SearchResponseAPDU* reply = nullptr;
    char* end = readSearchResponseAPDU(&reply, message.data(), message.data() + message.size());
    benchmark::DoNotOptimize(end);
    freeWAISSearchResponse(static_cast<WAISSearchResponse*>(reply->DatabaseDiagnosticRecords));
    freeSearchResponseAPDU(reply);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(message.size()));
  state.counters["bytes/msg"] = static_cast<double>(message.size());
}
BENCHMARK(BM_DecodeSearchResponse40Headers);

}  // namespace

BENCHMARK_MAIN();
