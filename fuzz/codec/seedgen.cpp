// seedgen.cpp: writes the seed corpora of the codec fuzz targets from the test samples:
// codec_seedgen <dir> makes <dir>/fuzz_<target>/<name> files.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ir/cutil.h"
#include "ir/wmessage.h"
#include "ir/wprot.h"
#include "ir/zprot.h"
#include "tests/codec/samples.h"

using namespace codec_samples;

// Set once by main before the first seed call; every path is built from it.
static std::string root;

// Writes one seed as root/target/name. A file that cannot be opened is skipped without a message,
// and the program's exit code does not show it.
static void seed(const char* target, const char* name, const std::vector<char>& bytes) {
  std::string dir = root + "/" + target;
  // From the second seed of a target on, the directory exists and mkdir fails; the result is
  // ignored for that reason, which also lets the tool run again over an old corpus.
  mkdir(dir.c_str(), 0755);
  std::string path = dir + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// Each record gives two seeds: as built, then again with its user information removed and Result
// 0.
static void init_responses() {
  for (int full = 0; full < 2; full++) {
    WAISInitResponse* info = init_response_info(full);
    InitResponseAPDU* r = init_response(full, info);
    seed("fuzz_init_response", full ? "full" : "absent", encode(writeInitResponseAPDU, r));
    // The local info still holds the pointer after the field is cleared, so the block is not lost
    // and is released below.
    r->UserInformationField = nullptr;
    r->Result = 0;
    seed("fuzz_init_response", full ? "refused-no-info" : "refused-absent", encode(writeInitResponseAPDU, r));
    freeInitResponseAPDU(r);
    freeWAISInitResponse(info);
  }
}

static void search_responses() {
  struct {
    const char* name;
    WAISSearchResponse* info;
    bool full;
  } cases[] = {
      {"full", search_response_info(true, 1), true},     {"absent", search_response_info(false, 1), false},
      {"two-each", search_response_info(true, 2), true}, {"headers", headers_info(5), true},
      {"empty", search_response_info(false, 0), false},
  };
  // All five infos are built before the loop starts, and each pass releases its own, after the
  // record that refers to it.
  for (auto& c : cases) {
    SearchResponseAPDU* r = search_response(c.full, c.info);
    seed("fuzz_search_response", c.name, encode(writeSearchResponseAPDU, r));
    freeSearchResponseAPDU(r);
    freeWAISSearchResponse(c.info);
  }
  // These bytes are given directly instead of coming from the writer.
  seed("fuzz_search_response", "fixed-only", unhex("00 0B 17 00 00 00 28 00 00 28 00 00 29"));
}

static void requests() {
  for (int full = 0; full < 2; full++) {
    InitAPDU* init = init_request(full);
    seed("fuzz_init_request", full ? "full" : "absent", encode(writeInitAPDU, init));
    freeInitAPDU(init);
    WAISSearch* info = search_info(full);
    SearchAPDU* q = search_request(full, info);
    seed("fuzz_search_request", full ? "search-full" : "search-absent", encode(writeSearchAPDU, q));
    freeSearchAPDU(q);
    freeWAISSearch(info);
  }
  // One document for each way of naming a range: bytes, lines and paragraphs. The closing null
  // ends the list for makeWAISTextQuery.
  DocObj* docs[4] = {makeDocObjUsingBytes(any_of("0 12 /data/doc.txt"), "TEXT", 0, 10000),
                     makeDocObjUsingLines(any_of("id2"), nullptr, 3, 70),
                     makeDocObjUsingParagraphs(any_of("id3"), s_strdup("WSRC"), any_of("p1"), any_of("p9")), nullptr};
  any* textQuery = makeWAISTextQuery(docs);
  SearchAPDU* retrieval = retrieval_request(textQuery);
  // This seed goes through writeSearchAPDU2 and the next through writeSearchAPDU, so both writers
  // feed the corpus.
  seed("fuzz_search_request", "retrieval", encode(writeSearchAPDU2, retrieval));
  freeSearchAPDU(retrieval);
  freeAny(textQuery);
  // The second list borrows docs[0], so the documents can be released only after both queries are
  // done.
  DocObj* one[2] = {docs[0], nullptr};
  textQuery = makeWAISTextQuery(one);
  retrieval = retrieval_request(textQuery);
  seed("fuzz_search_request", "retrieval-one", encode(writeSearchAPDU, retrieval));
  freeSearchAPDU(retrieval);
  freeAny(textQuery);
  for (int i = 0; i < 3; i++) freeDocObj(docs[i]);
}

static void headers() {
  std::vector<char> h(HEADER_LENGTH);
  writeWAISPacketHeader(h.data(), 1234, 'z', "wais      ", ' ', ' ', '2');
  seed("fuzz_packet_header", "client", h);
  // Only the type byte changes, from 'z' to 'Z'; the rest of the header is reused.
  h[10] = 'Z';
  seed("fuzz_packet_header", "upper", h);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: codec_seedgen <seed directory>\n");
    return 2;
  }
  root = argv[1];
  // mkdir makes one level only, so the root must exist before seed adds target directories, and
  // its own parent must exist already.
  mkdir(root.c_str(), 0755);
  init_responses();
  search_responses();
  requests();
  headers();
  return 0;
}
