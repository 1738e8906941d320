// weir_unit_test.cpp: weir's index and answers without a network: words, document types and
// headlines, scoring and relevance feedback, the links of a served directory, the answers to
// init, search and retrieval read back with the codec, the fault modes that change an answer,
// malformed requests, the escaping of log lines and who gets a connection slot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ir/cutil.h"
#include "ir/ui.h"
#include "ir/wmessage.h"
#include "tests/session/support.h"
#include "tools/weir/weir.h"

namespace {

TEST(WeirWords, AreLowerCaseRunsOfLettersAndDigits) {
  std::string text = "Hello, World! a x2 caf\xe9 123 " + std::string(65, 'q') + " end";
  EXPECT_EQ(weir_words(text.data(), text.size()),
            (std::vector<std::string>{"hello", "world", "x2", "caf", "123", "end"}));
}

struct TypeCase {
  const char* name;
  std::string bytes;
  const char* type;
  std::string headline;
};

class WeirDocumentKinds : public ::testing::TestWithParam<TypeCase> {};

TEST_P(WeirDocumentKinds, TakeTypeAndHeadlineFromNameAndContent) {
  WeirIndex index;
  index.dbs.push_back(WeirDatabase{"db", "", false, {}, {}});
  weir_add_document(&index, &index.dbs[0], GetParam().name, GetParam().bytes, 0);
  ASSERT_EQ(index.docs.size(), 1u);
  EXPECT_EQ(index.docs[0].type, GetParam().type);
  EXPECT_EQ(index.docs[0].headline, GetParam().headline);
  EXPECT_EQ(index.docs[0].id, std::string("0:db/") + GetParam().name);
  EXPECT_EQ(index.docs[0].date, "19700101");
}

INSTANTIATE_TEST_SUITE_P(Cases, WeirDocumentKinds,
                         ::testing::Values(TypeCase{"notes.txt", "\n \t\n  Title line  \nbody\n", "TEXT", "Title line"},
                                           TypeCase{"empty.txt", "", "TEXT", "empty.txt"},
                                           TypeCase{"blank.txt", "  \n\t\n", "TEXT", "blank.txt"},
                                           TypeCase{"ctl.txt",
                                                    "a\x01"
                                                    "b\r\n",
                                                    "TEXT", "a b"},
                                           TypeCase{"long.txt", std::string(200, 'h'), "TEXT", std::string(120, 'h')},
                                           TypeCase{"weir.src", "(:source\n)", "WSRC", "weir.src"},
                                           TypeCase{"Sunset.GIF", "x", "GIF", "Sunset.GIF"},
                                           TypeCase{"photo.jpeg", "x", "JPEG", "photo.jpeg"},
                                           TypeCase{"photo.jpg", "x", "JPEG", "photo.jpg"},
                                           TypeCase{"icon.bmp", "BM", "BMP", "icon.bmp"},
                                           TypeCase{"noname", "GIF87a\x01", "GIF", "noname"},
                                           TypeCase{"camera", "\xff\xd8\xff\xe0", "JPEG", "camera"},
                                           TypeCase{"data.bin", std::string("ab\0cd", 5), "BINARY", "data.bin"}),
                         RowName());

// A small index: four texts and a picture in "demo", the directory of servers "servers".
struct Corpus {
  WeirIndex index;
  WeirServer server;
  WeirConnection conn;

  Corpus() {
    index.dbs.push_back(WeirDatabase{"demo", "", false, {}, {}});
    WeirDatabase* db = &index.dbs[0];
    weir_add_document(&index, db, "a.txt", "Salmon river\nthe salmon and the weir\n", 0);
    weir_add_document(&index, db, "b.txt", "Weir\nweir weir weir\n", 0);
    weir_add_document(&index, db, "c.txt", "Birds\nherons by the river, river birds\n", 0);
    weir_add_document(&index, db, "d.txt", "Mill\nthe mill wheel\n", 0);
    weir_add_document(&index, db, "sunset.gif", "GIF89a", 0);
    std::string error;
    weir_add_directory(&index, "servers", "127.0.0.1", 2100, &error);
    weir_finish_index(&index);
    server = WeirServer{&index, "127.0.0.1", 2100, 30000, 60, FAULT_NONE};
    conn = WeirConnection{-1, "test", false, 30000};
  }

  const WeirDatabase* demo() const { return weir_find_database(&index, "demo"); }

  std::vector<std::string> names(const std::vector<WeirMatch>& matches) const {
    std::vector<std::string> out;
    for (const WeirMatch& m : matches) out.push_back(index.docs[m.doc].name);
    return out;
  }
};

TEST(WeirScoring, BestMatchIs1000AndTheRestFollowInOrder) {
  Corpus c;
  std::string used;
  std::vector<WeirMatch> matches = weir_search(&c.index, c.demo(), "weir salmon nothing", {}, -1, &used);
  EXPECT_EQ(used, "weir salmon");
  ASSERT_EQ(c.names(matches), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(matches[0].score, 1000);
  EXPECT_LT(matches[1].score, 1000);
  EXPECT_GT(matches[1].score, 0);
}

TEST(WeirScoring, RepeatedSeedWordsCountOnceAndTiesKeepFileOrder) {
  Corpus c;
  std::string used;
  std::vector<WeirMatch> matches = weir_search(&c.index, c.demo(), "THE the", {}, 40, &used);
  EXPECT_EQ(used, "the");
  EXPECT_EQ(c.names(matches), (std::vector<std::string>{"a.txt", "c.txt", "d.txt"}));  // a.txt twice
  EXPECT_EQ(matches[1].score, matches[2].score);
}

TEST(WeirScoring, MaxDocumentsBoundsTheMatches) {
  Corpus c;
  std::string used;
  EXPECT_EQ(weir_search(&c.index, c.demo(), "the", {}, 1, &used).size(), 1u);
  EXPECT_TRUE(weir_search(&c.index, c.demo(), "the", {}, 0, &used).empty());
  EXPECT_TRUE(weir_search(&c.index, c.demo(), "", {}, 40, &used).empty());
  EXPECT_TRUE(weir_search(&c.index, c.demo(), nullptr, {}, 40, &used).empty());
}

// Only the listed documents are put in order: the first n of a search are the first n of the
// same search with room for all, scores falling, ties in file-name order.
TEST(WeirScoring, TopDocumentsAreTheFirstOfTheWholeOrder) {
  WeirIndex index;
  index.dbs.push_back(WeirDatabase{"many", "", false, {}, {}});
  for (int i = 0; i < 60; ++i) {
    std::string text = "doc";
    for (int k = 0; k < (i * 7) % 11; ++k) text += " pike";
    char name[16];
    snprintf(name, sizeof name, "f%02d.txt", i);
    weir_add_document(&index, &index.dbs[0], name, text + "\n", 0);
  }
  weir_finish_index(&index);
  std::string used;
  std::vector<WeirMatch> all = weir_search(&index, &index.dbs[0], "pike", {}, 1000, &used);
  ASSERT_EQ(all.size(), 54u);  // the six documents with no "pike" do not match
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_GE(all[i - 1].score, all[i].score);
    if (all[i - 1].score == all[i].score) {
      EXPECT_LT(all[i - 1].doc, all[i].doc);
    }
  }
  for (long n : {1L, 5L, 40L}) {
    std::vector<WeirMatch> top = weir_search(&index, &index.dbs[0], "pike", {}, n, &used);
    ASSERT_EQ(top.size(), static_cast<size_t>(n));
    for (size_t i = 0; i < top.size(); ++i) {
      EXPECT_EQ(top[i].doc, all[i].doc) << n << " " << i;
      EXPECT_EQ(top[i].score, all[i].score) << n << " " << i;
    }
  }
}

TEST(WeirScoring, FeedbackRaisesDocumentsThatShareItsWords) {
  Corpus c;
  std::string used;
  std::vector<WeirMatch> plain = weir_search(&c.index, c.demo(), "wheel", {}, 40, &used);
  EXPECT_EQ(c.names(plain), std::vector<std::string>{"d.txt"});
  const WeirDocument* birds = &c.index.docs[2];
  std::vector<WeirMatch> raised = weir_search(&c.index, c.demo(), "wheel", {birds}, 40, &used);
  std::vector<std::string> names = c.names(raised);
  EXPECT_NE(std::find(names.begin(), names.end(), "a.txt"), names.end());  // "river", "the"
  EXPECT_NE(std::find(names.begin(), names.end(), "c.txt"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "sunset.gif"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "b.txt"), names.end());
}

TEST(WeirIndexLookups, FindDatabasesAndDocumentsByExactName) {
  Corpus c;
  EXPECT_EQ(weir_find_database(&c.index, "Demo"), nullptr);
  EXPECT_EQ(weir_find_database(&c.index, nullptr), nullptr);
  EXPECT_NE(weir_find_database(&c.index, "servers"), nullptr);
  EXPECT_EQ(weir_find_document(&c.index, "1:demo/b.txt", 12), &c.index.docs[1]);
  EXPECT_EQ(weir_find_document(&c.index, "1:demo/a.txt", 12), nullptr);
  EXPECT_EQ(weir_find_document(&c.index, "99:demo/a.txt", 13), nullptr);
  EXPECT_EQ(weir_find_document(&c.index, "demo", 4), nullptr);
  EXPECT_EQ(c.index.docs[0].line_starts, (std::vector<long>{0, 13}));
}

// A served directory holds its plain files and the links that lead to files inside it; links
// that lead outside it, to directories or nowhere are left out.
TEST(WeirDirectories, LinksAreServedOnlyWhenTheyStayInside) {
  std::string top = make_temp_dir();
  std::string dir = top + "/served", away = top + "/away";
  mkdir(dir.c_str(), 0755);
  mkdir((dir + "/sub").c_str(), 0755);
  mkdir(away.c_str(), 0755);
  write_file(dir + "/plain.txt", "Plain\n");
  write_file(dir + "/sub/deep.txt", "Deep\n");
  write_file(away + "/secret.txt", "Secret\n");
  struct Link {
    const char* target;
    const char* name;
  } links[] = {{"plain.txt", "same.txt"},
               {"sub/deep.txt", "deep-link.txt"},
               {"../away/secret.txt", "up.txt"},
               {"", "absolute.txt"},
               {"sub", "subdir"},
               {"missing.txt", "dangling.txt"},
               {"../served/plain.txt", "roundabout.txt"}};
  for (const Link& l : links) {
    std::string target = l.target[0] != '\0' ? std::string(l.target) : away + "/secret.txt";
    ASSERT_EQ(symlink(target.c_str(), (dir + "/" + l.name).c_str()), 0) << l.name;
  }
  WeirIndex index;
  std::string error;
  ASSERT_EQ(weir_add_database(&index, "d", dir, &error), 1) << error;
  std::vector<std::string> served;
  for (const WeirDocument& doc : index.docs) {
    served.push_back(doc.name);
    EXPECT_EQ(doc.bytes.find("Secret"), std::string::npos) << doc.name;
  }
  EXPECT_EQ(served, (std::vector<std::string>{"deep-link.txt", "plain.txt", "roundabout.txt", "same.txt"}));
  EXPECT_EQ(index.docs[0].bytes, "Deep\n");
  // The directory named through a link of its own is served the same.
  ASSERT_EQ(symlink(dir.c_str(), (top + "/alias").c_str()), 0);
  WeirIndex aliased;
  ASSERT_EQ(weir_add_database(&aliased, "d", top + "/alias", &error), 1) << error;
  EXPECT_EQ(aliased.docs.size(), 4u);
  remove_tree(top);
}

TEST(WeirRequestHeader, LengthMustBeTenDigits) {
  EXPECT_EQ(weir_request_length("0000000123z2wais        0"), 123);
  EXPECT_EQ(weir_request_length("00000001x3z2wais        0"), -1);
  EXPECT_EQ(weir_request_length(" 000000123z2wais        0"), -1);
  EXPECT_EQ(weir_request_length("-000000001z2wais        0"), -1);
}

// ---- answers ------------------------------------------------------------------------------------

struct Answered {
  long length = -1;  // the packet's length, or -1
  std::string log;
  std::vector<char> reply;
  SearchResponseAPDU* response = nullptr;

  ~Answered() { free_answer(response); }
  WAISSearchResponse* info() const { return info_of(response); }
  long header_length() const { return atol(std::string(reply.data(), 10).c_str()); }
};

void answer(Corpus* c, std::vector<char> request, Answered* out) {
  out->reply.assign(static_cast<size_t>(weir_reply_capacity(&c->server)), '\0');
  out->length = weir_answer(&c->server, &c->conn, request.data(), static_cast<long>(request.size()), out->reply.data(),
                            &out->log);
  if (out->length < HEADER_LENGTH) return;
  char* apdu = out->reply.data() + HEADER_LENGTH;
  readSearchResponseAPDU(&out->response, apdu, apdu + out->header_length());
}

std::vector<char> search_request(const char* words, const char* db, DocObj** feedback = nullptr, long max = 40) {
  std::vector<char> buffer(30000);
  DocObj* none[1] = {nullptr};
  long room = 30000;
  char* end = generate_search_apdu(buffer.data(), &room, const_cast<char*>(words), const_cast<char*>(db),
                                   feedback != nullptr ? feedback : none, max);
  buffer.resize(static_cast<size_t>(end - buffer.data()));
  return buffer;
}

std::vector<char> retrieval_request(const std::string& id, long type, long start, long end, const char* db = "demo") {
  std::vector<char> buffer(30000);
  any doc_id = {static_cast<uint32_t>(id.size()), const_cast<char*>(id.data())};
  long room = 30000;
  char* stop = generate_retrieval_apdu(buffer.data(), &room, &doc_id, type, start, end, nullptr, const_cast<char*>(db));
  buffer.resize(static_cast<size_t>(stop - buffer.data()));
  return buffer;
}

std::vector<char> init_request(long room) {
  std::vector<char> buffer(1000);
  InitAPDU* init = makeInitAPDU(1, 0, 0, 0, 0, static_cast<int32_t>(room), static_cast<int32_t>(room), "me", nullptr,
                                nullptr, nullptr, nullptr, nullptr);
  long left = 1000;
  char* end = writeInitAPDU(init, buffer.data(), &left);
  freeInitAPDU(init);
  buffer.resize(static_cast<size_t>(end - buffer.data()));
  return buffer;
}

TEST(WeirAnswers, InitAnnouncesTheRecordSizeAndNotesTheClientsRoom) {
  Corpus c;
  std::vector<char> reply(static_cast<size_t>(weir_reply_capacity(&c.server)));
  std::vector<char> request = init_request(12000);
  std::string log;
  long n = weir_answer(&c.server, &c.conn, request.data(), static_cast<long>(request.size()), reply.data(), &log);
  ASSERT_GT(n, HEADER_LENGTH);
  EXPECT_EQ(std::string(reply.data() + 10, 15), "z2weir        0");
  EXPECT_TRUE(c.conn.initialized);
  EXPECT_EQ(c.conn.client_room, 12000);
  InitResponseAPDU* init = nullptr;
  ASSERT_NE(readInitResponseAPDU(&init, reply.data() + HEADER_LENGTH, reply.data() + n), nullptr);
  EXPECT_EQ(init->Result, 1u);
  EXPECT_EQ(init->MaximumRecordSize, 30000);
  EXPECT_STREQ(init->ImplementationID, "weir");
  freeWAISInitResponse(static_cast<WAISInitResponse*>(init->UserInformationField));
  freeInitResponseAPDU(init);
  EXPECT_EQ(log, "init: client room 12000, Result 1, MaximumRecordSize 30000");
}

TEST(WeirAnswers, SearchHeadersCarryWhatTheClientShows) {
  Corpus c;
  Answered a;
  answer(&c, search_request("weir", "demo"), &a);
  ASSERT_NE(a.info(), nullptr);
  ASSERT_NE(a.info()->DocHeaders, nullptr);
  const WAISDocumentHeader* h = a.info()->DocHeaders[0];
  EXPECT_EQ(std::string(h->DocumentID->bytes, h->DocumentID->size), "1:demo/b.txt");
  EXPECT_EQ(h->Score, 1000);
  EXPECT_EQ(h->DocumentLength, 20);
  EXPECT_EQ(h->Lines, 2);
  EXPECT_STREQ(h->Headline, "Weir");
  EXPECT_STREQ(h->Types[0], "TEXT");
  EXPECT_STREQ(h->Date, "19700101");
  EXPECT_EQ(a.response->NumberOfRecordsReturned, 2);
  EXPECT_EQ(a.response->SearchStatus, 1);
  EXPECT_EQ(a.log, "search demo \"weir\" (0 feedback): 2 documents");
}

TEST(WeirAnswers, SearchListsOnlyTheHeadersThatFitTheClientsRoom) {
  Corpus c;
  c.conn.client_room = 130;
  Answered a;
  answer(&c, search_request("the", "demo"), &a);
  ASSERT_NE(a.info(), nullptr);
  size_t listed = listLength(reinterpret_cast<void* const*>(a.info()->DocHeaders));
  EXPECT_GE(listed, 1u);
  EXPECT_LT(listed, 3u);
  EXPECT_LE(a.header_length(), 130);
  EXPECT_EQ(a.response->ResultCount, 3);
}

struct RangeCase {
  long type;
  long start, end;
  const char* text;  // NULL: a diagnostic with this code instead
  const char* diag;
};

class WeirRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(WeirRanges, RetrievalAnswersExactlyTheBytesAskedFor) {
  Corpus c;
  Answered a;
  answer(&c, retrieval_request("0:demo/a.txt", GetParam().type, GetParam().start, GetParam().end), &a);
  ASSERT_NE(a.info(), nullptr) << a.log;
  if (GetParam().text != nullptr) {
    ASSERT_NE(a.info()->Text, nullptr);
    const any* body = a.info()->Text[0]->DocumentText;
    EXPECT_EQ(std::string(body->bytes, body->size), GetParam().text);
    EXPECT_EQ(a.info()->Diagnostics, nullptr);
  } else {
    EXPECT_EQ(a.info()->Text, nullptr);
    ASSERT_NE(a.info()->Diagnostics, nullptr);
    EXPECT_STREQ(a.info()->Diagnostics[0]->DIAG, GetParam().diag);
    EXPECT_NE(a.info()->Diagnostics[0]->ADDINFO, nullptr);
  }
}

// a.txt is "Salmon river\nthe salmon and the weir\n" (37 bytes, 2 lines).
INSTANTIATE_TEST_SUITE_P(Cases, WeirRanges,
                         ::testing::Values(RangeCase{1, 0, 6, "Salmon", nullptr},
                                           RangeCase{1, 31, 10000, " weir\n", nullptr}, RangeCase{1, 5, 5, "", nullptr},
                                           RangeCase{1, 37, 10000, nullptr, "RG"}, RangeCase{1, 50, 60, nullptr, "RG"},
                                           RangeCase{1, 10, 5, nullptr, "RG"},
                                           RangeCase{2, 1, 2, "the salmon and the weir\n", nullptr},
                                           RangeCase{2, 0, 99, "Salmon river\nthe salmon and the weir\n", nullptr},
                                           RangeCase{2, 2, 3, nullptr, "RG"}),
                         RowName());

TEST(WeirAnswers, RetrievalOfAnUnknownDocumentOrDatabaseGetsADiagnostic) {
  Corpus c;
  Answered doc;
  answer(&c, retrieval_request("7:demo/none.txt", 1, 0, 10), &doc);
  ASSERT_NE(doc.info(), nullptr);
  ASSERT_NE(doc.info()->Diagnostics, nullptr);
  EXPECT_STREQ(doc.info()->Diagnostics[0]->DIAG, "DO");
  Answered db;
  answer(&c, search_request("weir", "elsewhere"), &db);
  ASSERT_NE(db.info()->Diagnostics, nullptr);
  EXPECT_STREQ(db.info()->Diagnostics[0]->DIAG, "DB");
  EXPECT_STREQ(db.info()->Diagnostics[0]->ADDINFO, "Unknown database: elsewhere");
  EXPECT_EQ(db.response->SearchStatus, 0);
}

// A retrieval is answered from the database it names only: a document of another database,
// or a name that is no database, gets a diagnostic and no text.
struct NamedDatabaseCase {
  const char* id;
  const char* database;
  const char* diag;  // NULL: the text is served
};

class WeirRetrievalDatabase : public ::testing::TestWithParam<NamedDatabaseCase> {};

TEST_P(WeirRetrievalDatabase, OnlyTheDocumentsDatabaseServesIt) {
  Corpus c;
  Answered a;
  answer(&c, retrieval_request(GetParam().id, 1, 0, 6, GetParam().database), &a);
  ASSERT_NE(a.info(), nullptr) << a.log;
  if (GetParam().diag == nullptr) {
    ASSERT_NE(a.info()->Text, nullptr) << a.log;
    EXPECT_EQ(a.info()->Text[0]->DocumentText->size, 6u);
    return;
  }
  EXPECT_EQ(a.info()->Text, nullptr);
  ASSERT_NE(a.info()->Diagnostics, nullptr) << a.log;
  EXPECT_STREQ(a.info()->Diagnostics[0]->DIAG, GetParam().diag);
  EXPECT_EQ(a.response->SearchStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WeirRetrievalDatabase,
                         ::testing::Values(NamedDatabaseCase{"0:demo/a.txt", "demo", nullptr},
                                           NamedDatabaseCase{"5:servers/demo.src", "servers", nullptr},
                                           NamedDatabaseCase{"0:demo/a.txt", "servers", "DO"},
                                           NamedDatabaseCase{"5:servers/demo.src", "demo", "DO"},
                                           NamedDatabaseCase{"0:demo/a.txt", "", "DB"},
                                           NamedDatabaseCase{"0:demo/a.txt", "/etc", "DB"},
                                           NamedDatabaseCase{"0:demo/a.txt", "Demo", "DB"},
                                           NamedDatabaseCase{"0:demo/a.txt", "demo/../servers", "DB"}),
                         RowName());

TEST(WeirAnswers, WholeDocumentAndParagraphObjects) {
  Corpus c;
  any id = {12, const_cast<char*>("3:demo/d.txt")};
  any from = {1, const_cast<char*>("1")};
  for (int paragraphs = 0; paragraphs < 2; ++paragraphs) {
    DocObj* doc =
        paragraphs ? makeDocObjUsingParagraphs(&id, nullptr, &from, &from) : makeDocObjUsingWholeDocument(&id, nullptr);
    DocObj* docs[2] = {doc, nullptr};
    any* query = makeWAISTextQuery(docs);
    CSTFreeDocObj(doc);
    const char* names[2] = {"demo", nullptr};
    SearchAPDU* search = makeSearchAPDU(10, 16, 15, 1, "FOO", names, "1", nullptr, nullptr, query);
    std::vector<char> request(1000);
    long room = 1000;
    char* end = writeSearchAPDU2(search, request.data(), &room);
    freeSearchAPDU(search);
    freeAny(query);
    ASSERT_NE(end, nullptr);
    request.resize(static_cast<size_t>(end - request.data()));
    Answered a;
    answer(&c, request, &a);
    ASSERT_NE(a.info(), nullptr);
    if (paragraphs) {
      ASSERT_NE(a.info()->Diagnostics, nullptr);
      EXPECT_STREQ(a.info()->Diagnostics[0]->DIAG, "QY");
    } else {
      ASSERT_NE(a.info()->Text, nullptr);
      EXPECT_EQ(a.info()->Text[0]->DocumentText->size, 20u);
    }
  }
}

TEST(WeirAnswers, DirectoryDocumentsAreSourceDescriptionsOfTheOtherDatabases) {
  Corpus c;
  const WeirDatabase* servers = weir_find_database(&c.index, "servers");
  ASSERT_NE(servers, nullptr);
  ASSERT_EQ(servers->docs.size(), 1u);
  const WeirDocument& src = c.index.docs[servers->docs[0]];
  EXPECT_EQ(src.name, "demo.src");
  EXPECT_EQ(src.type, "WSRC");
  std::string start = "(:source\n   :version 3\n   :ip-address \"127.0.0.1\"\n   :ip-name \"127.0.0.1\"\n";
  EXPECT_EQ(src.bytes.compare(0, start.size(), start), 0);
  EXPECT_NE(src.bytes.find("   :tcp-port 2100\n   :database-name \"demo\"\n   :cost 0.00\n   :cost-unit :free\n"),
            std::string::npos);
  EXPECT_NE(src.bytes.find("\t:description\n\"demo: 5 documents served by weir. Headlines: Salmon river; Weir;"),
            std::string::npos);
  std::string used;
  EXPECT_EQ(weir_search(&c.index, servers, "salmon", {}, 40, &used).size(), 1u);
}

// ---- faults ---------------------------------------------------------------------------------------

TEST(WeirFaults, NamesAreKnown) {
  WeirFault fault = FAULT_NONE;
  for (const char* name :
       {"noise", "dribble", "oversize", "close-mid", "reset", "refuse-init", "bad-init", "no-text", "bad-apdu"}) {
    EXPECT_TRUE(weir_fault_from_name(name, &fault)) << name;
    EXPECT_NE(fault, FAULT_NONE);
  }
  EXPECT_FALSE(weir_fault_from_name("explode", &fault));
}

TEST(WeirFaults, OversizeReplyIsTheAnswerPaddedPastTheRoom) {
  Corpus c;
  c.server.fault = FAULT_OVERSIZE;
  c.conn.client_room = 5000;
  Answered a;
  answer(&c, search_request("weir", "demo"), &a);
  EXPECT_EQ(a.header_length(), 6000);
  EXPECT_EQ(a.length, 6025);
  EXPECT_EQ(a.reply[6024], 'x');
  ASSERT_NE(a.info(), nullptr);  // the real answer is in front of the filler
  EXPECT_NE(a.info()->DocHeaders, nullptr);
}

TEST(WeirFaults, RefusedAndUnreadableInits) {
  for (WeirFault fault : {FAULT_REFUSE_INIT, FAULT_BAD_INIT}) {
    Corpus c;
    c.server.fault = fault;
    std::vector<char> reply(static_cast<size_t>(weir_reply_capacity(&c.server)));
    std::vector<char> request = init_request(30000);
    std::string log;
    long n = weir_answer(&c.server, &c.conn, request.data(), static_cast<long>(request.size()), reply.data(), &log);
    ASSERT_GT(n, HEADER_LENGTH);
    InitResponseAPDU* init = nullptr;
    char* read = readInitResponseAPDU(&init, reply.data() + HEADER_LENGTH, reply.data() + n);
    if (fault == FAULT_BAD_INIT) {
      EXPECT_EQ(read, nullptr);
    } else {
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(init->Result, 0u);
      freeWAISInitResponse(static_cast<WAISInitResponse*>(init->UserInformationField));
      freeInitResponseAPDU(init);
    }
  }
}

TEST(WeirFaults, NoTextAndBadApdu) {
  Corpus c;
  c.server.fault = FAULT_NO_TEXT;
  Answered none;
  answer(&c, retrieval_request("0:demo/a.txt", 1, 0, 10), &none);
  ASSERT_NE(none.info(), nullptr);
  EXPECT_EQ(none.info()->Text, nullptr);
  EXPECT_EQ(none.info()->Diagnostics, nullptr);
  c.server.fault = FAULT_BAD_APDU;
  Answered bad;
  answer(&c, search_request("weir", "demo"), &bad);
  EXPECT_GT(bad.length, HEADER_LENGTH);
  EXPECT_EQ(bad.response, nullptr);
}

// ---- malformed requests -----------------------------------------------------------------------------

TEST(WeirMalformed, RequestsThatAreNoAPDUCloseTheConnection) {
  Corpus c;
  std::vector<char> reply(static_cast<size_t>(weir_reply_capacity(&c.server)));
  struct Case {
    std::string bytes;
    const char* log;
  } cases[] = {{"", "request too short for an APDU"},
               {std::string("\x00\x01\x63", 3), "request of unknown PDU type 99"},
               {std::string("\x00\x01\x14", 3), "malformed init request"},
               {std::string("\x00\x30\x16\x00", 4), "malformed search request"}};
  for (Case& k : cases) {
    std::string log;
    EXPECT_EQ(weir_answer(&c.server, &c.conn, k.bytes.data(), static_cast<long>(k.bytes.size()), reply.data(), &log),
              -1);
    EXPECT_EQ(log, k.log);
  }
}

// Mutated and cut requests of every kind: each is either refused or answered with a packet
// whose header gives its true length. Run under the sanitizers, this also shows that no
// answer reads or writes outside its buffers.
TEST(WeirMalformed, MutatedRequestsAreRefusedOrAnsweredWhole) {
  Corpus c;
  std::vector<std::vector<char>> seeds = {init_request(30000), search_request("salmon weir", "demo"),
                                          retrieval_request("0:demo/a.txt", 1, 0, 20),
                                          retrieval_request("0:demo/a.txt", 2, 0, 1)};
  std::vector<char> reply(static_cast<size_t>(weir_reply_capacity(&c.server)));
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  int refused = 0, answered = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<char> request = seeds[static_cast<size_t>(round) % seeds.size()];
    int changes = 1 + static_cast<int>(next() % 4);
    for (int k = 0; k < changes; ++k) request[next() % request.size()] = static_cast<char>(next() >> 16);
    if (next() % 3 == 0) request.resize(next() % request.size());
    std::string log;
    long n = weir_answer(&c.server, &c.conn, request.data(), static_cast<long>(request.size()), reply.data(), &log);
    if (n < 0) {
      ++refused;
      continue;
    }
    ++answered;
    ASSERT_GE(n, HEADER_LENGTH);
    EXPECT_EQ(weir_request_length(reply.data()), n - HEADER_LENGTH);
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(answered, 0);
}

// ---- the log -----------------------------------------------------------------------------------------

struct EscapeCase {
  std::string text;
  std::string logged;
};

class WeirLogEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(WeirLogEscape, ControlBytesCannotStartALineOfTheirOwn) {
  const std::string& text = GetParam().text;
  std::vector<char> out(WEIR_ESCAPED_SIZE(text.size()) + 1);
  size_t n = weir_escape(text.data(), text.size(), out.data());
  ASSERT_LE(n, WEIR_ESCAPED_SIZE(text.size()));
  EXPECT_EQ(std::string(out.data(), n), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(Cases, WeirLogEscape,
                         ::testing::Values(EscapeCase{"search demo \"salmon weir\"", "search demo \"salmon weir\""},
                                           EscapeCase{"a\nweir: 127.0.0.1:1: init", "a\\x0aweir: 127.0.0.1:1: init"},
                                           EscapeCase{"\r\t\x1b[2J\x1b]0;title\x07",
                                                      "\\x0d\\x09\\x1b[2J\\x1b]0;title\\x07"},
                                           EscapeCase{std::string("nul\0end", 7), "nul\\x00end"},
                                           EscapeCase{"\x7f\x80\x9b\xff", "\\x7f\\x80\\x9b\\xff"},
                                           EscapeCase{"back\\x0a", "back\\\\x0a"}, EscapeCase{"", ""}),
                         RowName());

// ---- connection slots -----------------------------------------------------------------------------

constexpr uint32_t ADDRESS_A = 0x0100007f, ADDRESS_B = 0x0200007f, ADDRESS_C = 0x0300007f;

struct AdmitCase {
  std::vector<WeirSlot> slots;
  uint32_t address;
  long max_connections, per_address;
  WeirAdmit what;
  int victim_fd;  // -1: none
};

class WeirSlots : public ::testing::TestWithParam<AdmitCase> {};

TEST_P(WeirSlots, GivesTheSlotOfTheOldestIdleConnectionWhenThereIsNoFreeOne) {
  const AdmitCase& k = GetParam();
  WeirAdmission admission = weir_admit(k.slots, k.address, k.max_connections, k.per_address);
  EXPECT_EQ(admission.what, k.what);
  if (k.victim_fd < 0) return;
  ASSERT_LT(admission.victim, k.slots.size());
  EXPECT_EQ(k.slots[admission.victim].fd, k.victim_fd);
}

// A slot: fd, address, waiting since (its turn in the order of waiting the same), answering, evicted.
WeirSlot idle(int fd, uint32_t address, long long since) {
  return WeirSlot{fd, address, since, static_cast<uint64_t>(since), false, false};
}
WeirSlot busy(int fd, uint32_t address, long long since) {
  return WeirSlot{fd, address, since, static_cast<uint64_t>(since), true, false};
}
WeirSlot gone(int fd, uint32_t address, long long since) {
  return WeirSlot{fd, address, since, static_cast<uint64_t>(since), false, true};
}
// The slot with another turn in the order of waiting, its milliseconds kept.
WeirSlot in_turn(WeirSlot slot, uint64_t order) {
  slot.waiting_order = order;
  return slot;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WeirSlots,
    ::testing::Values(
        // A free slot is taken; an address under its share takes one too.
        AdmitCase{{}, ADDRESS_A, 4, 2, ADMIT, -1},
        AdmitCase{{idle(3, ADDRESS_A, 10), idle(4, ADDRESS_B, 5)}, ADDRESS_A, 4, 2, ADMIT, -1},
        // The address holds its share: its own oldest idle connection goes, not an older one of another.
        AdmitCase{{idle(3, ADDRESS_B, 1), idle(4, ADDRESS_A, 30), idle(5, ADDRESS_A, 20)},
                  ADDRESS_A,
                  8,
                  2,
                  ADMIT_IN_PLACE_OF_SAME_ADDRESS,
                  5},
        // Every slot taken: the oldest idle of the address holding the most goes, answering ones
        // are passed over; among addresses holding as many, the oldest idle of all.
        AdmitCase{{idle(3, ADDRESS_A, 30), busy(4, ADDRESS_B, 1), idle(5, ADDRESS_C, 20), idle(6, ADDRESS_B, 25)},
                  ADDRESS_C,
                  4,
                  4,
                  ADMIT_IN_PLACE_OF_OLDEST,
                  6},
        AdmitCase{{idle(3, ADDRESS_A, 30), idle(4, ADDRESS_B, 10), idle(5, ADDRESS_C, 20)},
                  ADDRESS_A,
                  3,
                  3,
                  ADMIT_IN_PLACE_OF_OLDEST,
                  4},
        AdmitCase{{busy(3, ADDRESS_B, 1), busy(4, ADDRESS_B, 2), idle(5, ADDRESS_A, 40), idle(6, ADDRESS_C, 30)},
                  ADDRESS_A,
                  4,
                  4,
                  ADMIT_IN_PLACE_OF_OLDEST,
                  6},
        // Accepted within one millisecond (weir took them at once after a pause): the order they
        // began waiting in decides, not their places in the table.
        AdmitCase{{in_turn(idle(3, ADDRESS_A, 10), 3), in_turn(idle(4, ADDRESS_A, 10), 1),
                   in_turn(idle(5, ADDRESS_A, 10), 2)},
                  ADDRESS_A,
                  8,
                  3,
                  ADMIT_IN_PLACE_OF_SAME_ADDRESS,
                  4},
        AdmitCase{{in_turn(idle(3, ADDRESS_A, 10), 4), in_turn(idle(4, ADDRESS_B, 10), 2),
                   in_turn(idle(5, ADDRESS_A, 10), 3), in_turn(idle(6, ADDRESS_B, 10), 1)},
                  ADDRESS_C,
                  4,
                  4,
                  ADMIT_IN_PLACE_OF_OLDEST,
                  6},
        // Connections already closed to make room hold no slot.
        AdmitCase{{gone(3, ADDRESS_A, 1), idle(4, ADDRESS_A, 30), gone(5, ADDRESS_B, 2)}, ADDRESS_A, 2, 2, ADMIT, -1},
        AdmitCase{{gone(3, ADDRESS_A, 1), idle(4, ADDRESS_A, 30), idle(5, ADDRESS_B, 40)},
                  ADDRESS_C,
                  2,
                  2,
                  ADMIT_IN_PLACE_OF_OLDEST,
                  4},
        // Nothing idle to close: refused.
        AdmitCase{{busy(3, ADDRESS_A, 1), busy(4, ADDRESS_B, 2)}, ADDRESS_C, 2, 2, REFUSE, -1},
        AdmitCase{{busy(3, ADDRESS_A, 1), busy(4, ADDRESS_A, 2), idle(5, ADDRESS_B, 0)}, ADDRESS_A, 8, 2, REFUSE, -1}),
    RowName());

}  // namespace
