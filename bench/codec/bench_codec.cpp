// bench_codec.cpp: the codec's speed and allocations on the client's two hot messages: encoding
// its search request (seed words, one database, relevance feedback, 40 documents wanted) and
// decoding a search response of 40 full document headers, side by side with the floor of that
// decoding: the same allocations, copies and frees of the same fields, without any parsing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/pairs.h"
#include "ir/cutil.h"
#include "ir/ui.h"
#include "ir/wprot.h"
#include "ir/zprot.h"
#include "tests/codec/samples.h"

// ---- allocation census ---------------------------------------------------------------------------
// Every malloc, calloc and realloc of the process is counted on its way to the C library's own
// allocator (not in sanitizer builds, whose allocator must stay in place).

#if defined(__SANITIZE_ADDRESS__)
#define CODEC_BENCH_CENSUS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CODEC_BENCH_CENSUS 0
#endif
#endif
#ifndef CODEC_BENCH_CENSUS
#define CODEC_BENCH_CENSUS 1
#endif

namespace {
size_t allocation_calls = 0;
}

#if CODEC_BENCH_CENSUS
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void __libc_free(void* ptr);

void* malloc(size_t size) {
  ++allocation_calls;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  ++allocation_calls;
  return __libc_calloc(count, size);
}
void* realloc(void* ptr, size_t size) {
  ++allocation_calls;
  return __libc_realloc(ptr, size);
}
void free(void* ptr) { __libc_free(ptr); }
}
#endif

// The session code in the library reports through these; nothing here shows a line.
void SendToStatus(char*, short) {}
void SendToResults(char*) {}

namespace {

constexpr long ROOM = 30000;  // the client's message room
constexpr int HEADERS = 40;

// The allocation calls that f makes.
template <class F>
size_t allocations_of(F&& f) {
  size_t before = allocation_calls;
  f();
  return allocation_calls - before;
}

// ---- the search request ---------------------------------------------------------------------------

struct Request {
  DocObj* feedback[3];
  char seeds[40] = "whales ships harpoon north atlantic";
  char database[8] = "demo";
  std::vector<char> buffer = std::vector<char>(ROOM);
  Request() {
    feedback[0] = makeDocObjUsingWholeDocument(codec_samples::any_of("0 2341 /data/demo/whales.txt"), nullptr);
    feedback[1] = makeDocObjUsingWholeDocument(codec_samples::any_of("0 977 /data/demo/ships.txt"), nullptr);
    feedback[2] = nullptr;
  }
  ~Request() {
    freeDocObj(feedback[0]);
    freeDocObj(feedback[1]);
  }
};

// The records made with makeWAISSearch and makeSearchAPDU, written with writeSearchAPDU and
// released; returns the bytes written.
long encode_with_made_records(Request& r) {
  const char* databases[] = {r.database, nullptr};
  WAISSearch* info = makeWAISSearch(r.seeds, r.feedback, nullptr, 1, nullptr, nullptr, HEADERS);
  SearchAPDU* query = makeSearchAPDU(30, 5000, 30, 1, "", databases, "3", nullptr, nullptr, info);
  long room = ROOM;
  char* end = writeSearchAPDU(query, r.buffer.data(), &room);
  benchmark::DoNotOptimize(end);
  CSTFreeWAISSearch(info);
  freeSearchAPDU(query);
  return ROOM - room;
}

// The client's own request building (generate_search_apdu); returns the bytes written.
long encode_as_the_client(Request& r) {
  long room = ROOM;
  char* end = generate_search_apdu(r.buffer.data(), &room, r.seeds, r.database, r.feedback, HEADERS);
  benchmark::DoNotOptimize(end);
  return ROOM - room;
}

void run_encoding(benchmark::State& state, long (*encode)(Request&)) {
  Request r;
  long bytes = 0;
  for (auto _ : state) bytes += encode(r);
  state.SetBytesProcessed(bytes);
  state.counters["bytes/msg"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
  state.counters["allocs/msg"] = static_cast<double>(allocations_of([&r, encode] { encode(r); }));
}

void BM_EncodeSearchRequest(benchmark::State& state) { run_encoding(state, encode_with_made_records); }
void BM_ClientSearchRequest(benchmark::State& state) { run_encoding(state, encode_as_the_client); }
BENCHMARK(BM_EncodeSearchRequest);
BENCHMARK(BM_ClientSearchRequest);

// ---- the 40-header response -----------------------------------------------------------------------

std::vector<char> response_message() {
  WAISSearchResponse* info = codec_samples::headers_info(HEADERS);
  SearchResponseAPDU* sent = codec_samples::search_response(true, info);
  std::vector<char> message = codec_samples::encode(writeSearchResponseAPDU, sent, ROOM);
  freeSearchResponseAPDU(sent);
  freeWAISSearchResponse(info);
  return message;
}

void release(SearchResponseAPDU* reply) {
  freeWAISSearchResponse(static_cast<WAISSearchResponse*>(reply->DatabaseDiagnosticRecords));
  freeSearchResponseAPDU(reply);
}

// readSearchResponseAPDU, then the client's two frees.
void decode_once(std::vector<char>& message) {
  SearchResponseAPDU* reply = nullptr;
  char* end = readSearchResponseAPDU(&reply, message.data(), message.data() + message.size());
  benchmark::DoNotOptimize(end);
  release(reply);
}

// Where the bytes of one decoded field lie in the message.
struct Span {
  const char* at = nullptr;
  uint32_t size = 0;
};

struct HeaderFields {
  int32_t numbers[5];  // VersionNumber, Score, BestMatch, DocumentLength, Lines
  Span id;
  std::vector<Span> types;
  Span texts[4];  // Source, Date, Headline, OriginCity
};

// The fields of the decoded response, each found in the message: what the floor copies.
struct Fields {
  Span reference, seeds;
  int32_t fixed[4];  // SearchStatus, ResultCount, NumberOfRecordsReturned, NextResultSetPosition
  int32_t statuses[2];
  std::vector<HeaderFields> headers;
};

// Finds n bytes in the message at or after the cursor, which moves past them (the fields are
// written in the order they are looked for).
Span locate(const std::vector<char>& message, size_t& cursor, const char* bytes, size_t n) {
  auto found = std::search(message.begin() + static_cast<long>(cursor), message.end(), bytes, bytes + n);
  cursor = static_cast<size_t>(found - message.begin()) + n;
  return Span{message.data() + (found - message.begin()), static_cast<uint32_t>(n)};
}

Span locate_text(const std::vector<char>& message, size_t& cursor, const char* text) {
  return locate(message, cursor, text, strlen(text));
}

Fields fields_of(const std::vector<char>& message) {
  SearchResponseAPDU* reply = nullptr;
  std::vector<char> copy = message;
  readSearchResponseAPDU(&reply, copy.data(), copy.data() + copy.size());
  const WAISSearchResponse* info = static_cast<const WAISSearchResponse*>(reply->DatabaseDiagnosticRecords);
  Fields f;
  size_t cursor = 0;
  f.fixed[0] = reply->SearchStatus;
  f.fixed[1] = reply->ResultCount;
  f.fixed[2] = reply->NumberOfRecordsReturned;
  f.fixed[3] = reply->NextResultSetPosition;
  f.statuses[0] = reply->ResultSetStatus;
  f.statuses[1] = reply->PresentStatus;
  f.reference = locate(message, cursor, reply->ReferenceID->bytes, reply->ReferenceID->size);
  f.seeds = locate_text(message, cursor, info->SeedWordsUsed);
  for (size_t i = 0; info->DocHeaders[i] != nullptr; i++) {
    const WAISDocumentHeader* h = info->DocHeaders[i];
    HeaderFields hf = {{h->VersionNumber, h->Score, h->BestMatch, h->DocumentLength, h->Lines}, {}, {}, {}};
    hf.id = locate(message, cursor, h->DocumentID->bytes, h->DocumentID->size);
    for (size_t k = 0; h->Types[k] != nullptr; k++) hf.types.push_back(locate_text(message, cursor, h->Types[k]));
    const char* texts[4] = {h->Source, h->Date, h->Headline, h->OriginCity};
    for (int k = 0; k < 4; k++) hf.texts[k] = locate_text(message, cursor, texts[k]);
    f.headers.push_back(hf);
  }
  release(reply);
  return f;
}

char* copy_text(Span s) {
  char* text = static_cast<char*>(fs_malloc_to_fill(static_cast<size_t>(s.size) + 1));
  memcpy(text, s.at, s.size);
  text[s.size] = '\0';
  return text;
}

any* copy_any(Span s) {
  char* bytes = static_cast<char*>(fs_malloc_to_fill(s.size));
  memcpy(bytes, s.at, s.size);
  return makeAny(s.size, bytes);
}

WAISDocumentHeader* floor_header(const HeaderFields& hf) {
  char** types = static_cast<char**>(fs_malloc((hf.types.size() + 1) * sizeof(char*)));
  for (size_t k = 0; k < hf.types.size(); k++) types[k] = copy_text(hf.types[k]);
  const int32_t* n = hf.numbers;
  return makeWAISDocumentHeader(copy_any(hf.id), n[0], n[1], n[2], n[3], n[4], types, copy_text(hf.texts[0]),
                                copy_text(hf.texts[1]), copy_text(hf.texts[2]), copy_text(hf.texts[3]));
}

// The decoded response built straight from the known fields: every allocation and copy the
// decoder's result holds, one for each, and lists allocated once at their final size.
void floor_once(const Fields& f) {
  size_t n = f.headers.size();
  WAISDocumentHeader** list = static_cast<WAISDocumentHeader**>(fs_malloc((n + 1) * sizeof(WAISDocumentHeader*)));
  for (size_t i = 0; i < n; i++) list[i] = floor_header(f.headers[i]);
  WAISSearchResponse* info =
      makeWAISSearchResponse(copy_text(f.seeds), list, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  SearchResponseAPDU* reply = makeSearchResponseAPDU(f.fixed[0], f.fixed[1], f.fixed[2], f.fixed[3], f.statuses[0],
                                                     f.statuses[1], nullptr, info);
  reply->ReferenceID = copy_any(f.reference);
  benchmark::DoNotOptimize(reply);
  release(reply);
}

void BM_DecodeSearchResponse40Headers(benchmark::State& state) {
  std::vector<char> message = response_message();
  if (message.empty()) {
    state.SkipWithError("the response does not fit the room");
    return;
  }
  for (auto _ : state) decode_once(message);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(message.size()));
  state.counters["bytes/msg"] = static_cast<double>(message.size());
  state.counters["allocs/msg"] = static_cast<double>(allocations_of([&message] { decode_once(message); }));
}
BENCHMARK(BM_DecodeSearchResponse40Headers);

std::vector<double> decode_ratios;  // decode / floor, one per pair, over every repetition

// Pairs of batches, the decoder's then the floor's, each timed on its own.
void BM_DecodeAgainstFloor(benchmark::State& state) {
  constexpr int BATCH = 10;
  std::vector<char> message = response_message();
  Fields fields = fields_of(message);
  double decode_seconds = 0, floor_seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < BATCH; i++) decode_once(message);
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < BATCH; i++) floor_once(fields);
    auto t2 = std::chrono::steady_clock::now();
    double a = std::chrono::duration<double>(t1 - t0).count(), b = std::chrono::duration<double>(t2 - t1).count();
    decode_seconds += a;
    floor_seconds += b;
    decode_ratios.push_back(a / b);
  }
  double messages = static_cast<double>(state.iterations()) * BATCH;
  state.counters["decode_ns"] = decode_seconds / messages * 1e9;
  state.counters["floor_ns"] = floor_seconds / messages * 1e9;
  state.counters["floor_allocs"] = static_cast<double>(allocations_of([&fields] { floor_once(fields); }));
  state.counters["decode_allocs"] = static_cast<double>(allocations_of([&message] { decode_once(message); }));
}
BENCHMARK(BM_DecodeAgainstFloor)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!decode_ratios.empty())
    bench_pairs::print("decoding 40 headers against its floor (same allocations, copies, frees)", decode_ratios, 1.5);
  if (!CODEC_BENCH_CENSUS) printf("allocations not counted: sanitizer build\n");
  return 0;
}
