// weir_xapian_test.cpp: what only the Xapian kinds of weir database do: weir-index bringing an
// index up to date and skipping bad files, a merged answer of two remote shards equal to the
// one index's, the text a shard stored, a shard that goes away or stops answering, an index
// that weir reopens after weir-index changed it, and indexes weir refuses at start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "ir/cutil.h"
#include "tests/session/kinds.h"
#include "tests/session/support.h"

namespace {

// A header of an answer as the client sees it, without the id (which names the database's own
// document number).
struct Seen {
  std::string headline;
  long score, size, lines;
  std::string type;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{" << s.headline << " " << s.score << " " << s.size << " " << s.lines << " " << s.type << "}";
}

std::vector<Seen> seen_of(SearchResponseAPDU* answer) {
  std::vector<Seen> out;
  WAISSearchResponse* info = info_of(answer);
  for (WAISDocumentHeader** h = info != nullptr ? info->DocHeaders : nullptr; h != nullptr && *h != nullptr; ++h)
    out.push_back(Seen{(*h)->Headline, (*h)->Score, (*h)->DocumentLength, (*h)->Lines, (*h)->Types[0]});
  return out;
}

std::string diagnostic_of(SearchResponseAPDU* answer) {
  WAISSearchResponse* info = info_of(answer);
  if (info == nullptr || info->Diagnostics == nullptr) return "";
  return std::string(info->Diagnostics[0]->DIAG) + " " + info->Diagnostics[0]->ADDINFO;
}

// The header whose headline is `headline` (NULL if none).
WAISDocumentHeader* header_named(SearchResponseAPDU* answer, const std::string& headline) {
  WAISSearchResponse* info = info_of(answer);
  for (WAISDocumentHeader** h = info != nullptr ? info->DocHeaders : nullptr; h != nullptr && *h != nullptr; ++h)
    if (headline == (*h)->Headline) return *h;
  return nullptr;
}

// A collection of a few texts whose words weigh differently in each, so that no two
// documents tie for a query.
const std::vector<std::pair<std::string, std::string>> RIVER = {
    {"alder.txt", "Alder carr\nAlders grow by the river bank; the river floods the carr.\n"},
    {"eel.txt", "Eels\nEels climb past the weir at night, eels and elvers in the river.\n"},
    {"ford.txt", "The old ford\nCarts crossed the river at the ford before the bridge.\n"},
    {"heron.txt", "Heron\nA heron fishing below the weir; herons nest in the alders.\n"},
    {"mill.txt", "Mill race\nThe mill wheel turns by the weir. Salmon wait below the weir, below the mill.\n"},
    {"otter.txt", "Otters\nOtters hunt eels and salmon; an otter holt under the alder roots by the river.\n"},
    {"salmon.txt", "Salmon run\nSalmon climbing the salmon ladder beside the weir, leaping salmon.\n"},
    {"sluice.gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)},
};

class WeirXapian : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir();
    files = dir + "/river";
    mkdir(files.c_str(), 0755);
    for (const auto& [name, text] : RIVER) write_file(files + "/" + name, text);
    make_client(&client);
    clear_status();
  }
  void TearDown() override {
    client_close(&client);
    if (weir.pid > 0) stop_weir(&weir);
    for (KindedDatabase* db : {&single, &shards}) release_database(db);
    remove_tree(dir);
  }

  void start(const std::vector<std::string>& args) {
    ASSERT_TRUE(start_weir(&weir, args, dir));
    ASSERT_GT(client_open(&client, weir.port), 0);
  }

  std::vector<Seen> answer(const char* words, const char* db, DocObj** feedback = nullptr) {
    SearchResponseAPDU* found = client_search(&client, words, db, feedback);
    std::vector<Seen> out = seen_of(found);
    free_answer(found);
    return out;
  }

  std::string dir, files;
  KindedDatabase single = {}, shards = {};
  WeirProcess weir = {};
  Client client;
};

TEST_F(WeirXapian, TwoShardsAnswerAsTheOneIndexOfTheSameFiles) {
  ASSERT_TRUE(prepare_database(&single, KIND_XAPIAN, files, dir + "/one"));
  ASSERT_TRUE(prepare_database(&shards, KIND_REMOTE, files, dir + "/two"));
  start({"--db", "one=" + single.source, "--db", "two=" + shards.source});
  for (const char* words : {"salmon", "weir river", "eels climbing", "alder", "sluice", "gif", "nothing-here"}) {
    std::vector<Seen> one = answer(words, "one");
    EXPECT_EQ(answer(words, "two"), one) << words;
    if (strcmp(words, "nothing-here") != 0) {
      EXPECT_FALSE(one.empty()) << words;
    }
  }
  // The same feedback document in each: the expand terms of the one index and of the shards.
  std::vector<Seen> raised[2];
  for (int k = 0; k < 2; ++k) {
    const char* db = k == 0 ? "one" : "two";
    SearchResponseAPDU* otter = client_search(&client, "holt", db);
    WAISDocumentHeader* h = header_named(otter, "Otters");
    ASSERT_NE(h, nullptr) << db;
    DocObj* feedback[2] = {makeDocObjUsingWholeDocument(h->DocumentID, nullptr), nullptr};
    raised[k] = answer("bridge", db, feedback);
    CSTFreeDocObj(feedback[0]);
    free_answer(otter);
  }
  EXPECT_GT(raised[0].size(), 2u);  // the ford, the otters, and more by the otter's words (eels, salmon, alder)
  EXPECT_EQ(raised[1], raised[0]);
  EXPECT_EQ(stop_weir(&weir), 0);
  EXPECT_EQ(weir_log_lines(&weir, "search one \"bridge\" (1 feedback)").size(), 1u);
  EXPECT_EQ(weir_log_lines(&weir, "search two \"bridge\" (1 feedback)").size(), 1u);
}

TEST_F(WeirXapian, StemmedWordsFindTheirForms) {
  ASSERT_TRUE(prepare_database(&single, KIND_XAPIAN, files, dir + "/one"));
  start({"--db", "one=" + single.source});
  SearchResponseAPDU* found = client_search(&client, "climbs otter", "one");
  std::vector<Seen> hits = seen_of(found);
  ASSERT_EQ(hits.size(), 3u);  // "climb" in eel.txt, "climbing" in salmon.txt, "otter(s)" in otter.txt
  EXPECT_STREQ(info_of(found)->SeedWordsUsed, "climbs otter");
  EXPECT_EQ(hits.front().score, 1000);
  EXPECT_GE(hits.back().score, 1);
  free_answer(found);
}

TEST_F(WeirXapian, ShardServesTheStoredTextWhenTheFilesAreGone) {
  ASSERT_TRUE(prepare_database(&shards, KIND_REMOTE, files, dir + "/two"));
  remove_tree(files);
  remove_tree(dir + "/two/shard0-files");
  remove_tree(dir + "/two/shard1-files");
  start({"--db", "two=" + shards.source});
  SearchResponseAPDU* found = client_search(&client, "mill", "two");
  WAISDocumentHeader* mill = header_named(found, "Mill race");
  ASSERT_NE(mill, nullptr);
  std::string text = RIVER[4].second;
  SearchResponseAPDU* part = client_retrieve(&client, mill->DocumentID, 10, 30, "TEXT", "two");
  ASSERT_NE(info_of(part)->Text, nullptr) << diagnostic_of(part);
  const any* body = info_of(part)->Text[0]->DocumentText;
  EXPECT_EQ(std::string(body->bytes, body->size), text.substr(10, 20));
  free_answer(part);
  SearchResponseAPDU* past = client_retrieve(&client, mill->DocumentID, 500, 600, "TEXT", "two");
  EXPECT_EQ(diagnostic_of(past).substr(0, 3), "RG ");
  free_answer(past);
  free_answer(found);
}

TEST_F(WeirXapian, ShardThatGoesAwayGivesADiagnosticAndTheOtherDatabasesServeOn) {
  ASSERT_TRUE(prepare_database(&shards, KIND_REMOTE, files, dir + "/two"));
  start({"--db", "two=" + shards.source, "--db", "plain=" + files, "--remote-timeout", "1"});
  SearchResponseAPDU* found = client_search(&client, "weir", "two");
  ASSERT_GT(seen_of(found).size(), 1u);
  any* id = duplicateAny(info_of(found)->DocHeaders[0]->DocumentID);
  free_answer(found);

  // Stopped, it answers nothing: the time-out ends the wait; running again, it is found again.
  kill(-shards.shards[0].pid, SIGSTOP);  // the server and its connection processes
  found = client_search(&client, "weir", "two");
  EXPECT_EQ(diagnostic_of(found).substr(0, 3), "UN ") << diagnostic_of(found);
  free_answer(found);
  kill(-shards.shards[0].pid, SIGCONT);
  EXPECT_GT(answer("weir", "two").size(), 1u);

  // Gone: a diagnostic for searches and retrievals, at once; the other database answers.
  stop_shard(&shards.shards[1]);
  for (int twice = 0; twice < 2; ++twice) {
    found = client_search(&client, "weir", "two");
    EXPECT_EQ(diagnostic_of(found).substr(0, 3), "UN ") << diagnostic_of(found);
    EXPECT_NE(diagnostic_of(found).find("Database two cannot be searched now"), std::string::npos);
    free_answer(found);
    SearchResponseAPDU* text = client_retrieve(&client, id, 0, 10, "TEXT", "two");
    EXPECT_EQ(diagnostic_of(text).substr(0, 3), "UN ") << diagnostic_of(text);
    free_answer(text);
    EXPECT_EQ(answer("weir", "plain").size(), 4u);
  }
  freeAny(id);
  EXPECT_EQ(stop_weir(&weir), 0);
  EXPECT_FALSE(weir_log_lines(&weir, "search two \"weir\": Database two cannot be searched now").empty());
}

TEST_F(WeirXapian, WeirSeesWhatWeirIndexChangedWhileItRuns) {
  ASSERT_TRUE(prepare_database(&single, KIND_XAPIAN, files, dir + "/one"));
  start({"--db", "one=" + single.source, "--directory", "servers"});
  EXPECT_EQ(answer("kingfisher", "one").size(), 0u);
  EXPECT_EQ(answer("ford", "one").size(), 1u);
  write_file(files + "/kingfisher.txt", "Kingfisher\nA kingfisher dives from the alder.\n");
  remove((files + "/ford.txt").c_str());
  ASSERT_EQ(run_weir_index({dir + "/one/index", files}), 0);
  std::vector<Seen> hits = answer("kingfisher", "one");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].headline, "Kingfisher");
  EXPECT_EQ(answer("ford", "one").size(), 0u);

  SearchResponseAPDU* servers = client_search(&client, "one", "servers");
  WAISDocumentHeader* src = header_named(servers, "one.src");
  ASSERT_NE(src, nullptr);
  SearchResponseAPDU* text = client_retrieve(&client, src->DocumentID, 0, src->DocumentLength, "WSRC", "servers");
  ASSERT_NE(info_of(text)->Text, nullptr);
  std::string description(info_of(text)->Text[0]->DocumentText->bytes, info_of(text)->Text[0]->DocumentText->size);
  // As it was when weir started.
  EXPECT_NE(description.find("one: 8 documents served by weir. Headlines: Alder carr; Eels; The old ford"),
            std::string::npos)
      << description;
  free_answer(text);
  free_answer(servers);
  EXPECT_EQ(stop_weir(&weir), 0);
  EXPECT_EQ(weir_log_lines(&weir, "2 databases, 9 documents").size(), 1u);  // one.src in servers
}

TEST_F(WeirXapian, DocumentWhoseFileIsGoneAndWhoseTextIsNotStoredGetsADiagnostic) {
  ASSERT_TRUE(prepare_database(&single, KIND_XAPIAN, files, dir + "/one"));
  start({"--db", "one=" + single.source});
  SearchResponseAPDU* found = client_search(&client, "mill", "one");
  WAISDocumentHeader* mill = header_named(found, "Mill race");
  ASSERT_NE(mill, nullptr);
  remove((files + "/mill.txt").c_str());
  SearchResponseAPDU* text = client_retrieve(&client, mill->DocumentID, 0, 10, "TEXT", "one");
  EXPECT_EQ(info_of(text)->Text, nullptr);
  EXPECT_NE(diagnostic_of(text).find("is not stored in the index and its file cannot be read"), std::string::npos)
      << diagnostic_of(text);
  free_answer(text);
  free_answer(found);
}

TEST_F(WeirXapian, ShardThatWeirIndexUpdatedIsSearchedAfresh) {
  ASSERT_TRUE(prepare_database(&shards, KIND_REMOTE, files, dir + "/two"));
  start({"--db", "two=" + shards.source});
  EXPECT_EQ(answer("kingfisher", "two").size(), 0u);
  write_file(dir + "/two/shard1-files/kingfisher.txt", "Kingfisher\nA kingfisher dives from the alder.\n");
  ASSERT_EQ(run_weir_index({"--store-text", dir + "/two/shard1", dir + "/two/shard1-files"}), 0);
  // weir looks for a newer revision of a shard at most once a second; the bound of 30 s is
  // only there for a machine that stalls.
  std::vector<Seen> hits;
  for (int tries = 0; tries < 300 && hits.empty(); ++tries) {
    usleep(100000);
    hits = answer("kingfisher", "two");
  }
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].headline, "Kingfisher");
}

// More clients at once than weir keeps Xapian handles open: the rest wait for one and are served.
TEST_F(WeirXapian, MoreClientsThanHandlesAreAllServed) {
  constexpr int CLIENTS = 80, SEARCHES = 3;
  ASSERT_TRUE(prepare_database(&single, KIND_XAPIAN, files, dir + "/one"));
  start({"--db", "one=" + single.source});
  std::vector<Seen> expected = answer("weir salmon", "one");
  ASSERT_EQ(expected.size(), 5u);  // eels, heron, mill, otters, salmon run
  std::vector<pid_t> children;
  for (int i = 0; i < CLIENTS; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      Client mine;
      make_client(&mine);
      if (client_open(&mine, weir.port) <= 0) _exit(1);
      for (int k = 0; k < SEARCHES; ++k) {
        SearchResponseAPDU* found = client_search(&mine, "weir salmon", "one");
        bool right = seen_of(found) == expected;
        free_answer(found);
        if (!right) _exit(2);
      }
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "client " << pid << ": " << status;
  }
  EXPECT_EQ(stop_weir(&weir), 0);
  EXPECT_EQ(weir_log_lines(&weir, "search one \"weir salmon\" (0 feedback): 5 documents").size(),
            static_cast<size_t>(CLIENTS * SEARCHES + 1));
}

struct IndexRun {
  const char* change;  // what is done to the files before the run
  const char* counts;  // the summary's counts
};

TEST_F(WeirXapian, WeirIndexTouchesOnlyWhatChanged) {
  std::string index = dir + "/index", out;
  ASSERT_EQ(run_weir_index({index, files}, &out), 0);
  EXPECT_NE(out.find("8 files: 8 added, 0 updated, 0 unchanged, 0 removed, 0 skipped"), std::string::npos) << out;
  for (const IndexRun& run : {IndexRun{"nothing", "8 files: 0 added, 0 updated, 8 unchanged, 0 removed, 0 skipped"},
                              IndexRun{"edit", "8 files: 0 added, 1 updated, 7 unchanged, 0 removed, 0 skipped"},
                              IndexRun{"add below", "9 files: 1 added, 0 updated, 8 unchanged, 0 removed, 0 skipped"},
                              IndexRun{"remove", "8 files: 0 added, 0 updated, 8 unchanged, 1 removed, 0 skipped"}}) {
    std::string change = run.change;
    if (change == "edit") write_file(files + "/ford.txt", "The new ford\nA longer text than the one before.\n");
    if (change == "add below") {
      mkdir((files + "/more").c_str(), 0755);
      write_file(files + "/more/weed.txt", "Weed\nWater crowfoot in the river.\n");
    }
    if (change == "remove") remove((files + "/eel.txt").c_str());
    ASSERT_EQ(run_weir_index({index, files}, &out), 0);
    EXPECT_NE(out.find(run.counts), std::string::npos) << change << ": " << out;
  }
  start({"--db", "idx=xapian:" + index});
  std::vector<Seen> hits = answer("crowfoot", "idx");
  ASSERT_EQ(hits.size(), 1u);
  SearchResponseAPDU* found = client_search(&client, "crowfoot", "idx");
  std::string id(info_of(found)->DocHeaders[0]->DocumentID->bytes, info_of(found)->DocHeaders[0]->DocumentID->size);
  EXPECT_NE(id.find(":idx/more/weed.txt"), std::string::npos) << id;
  free_answer(found);
  EXPECT_EQ(answer("elvers", "idx").size(), 0u);
  EXPECT_EQ(answer("longer", "idx").size(), 1u);
}

TEST_F(WeirXapian, WeirIndexReportsBadFilesAndIndexesTheRest) {
  write_file(files + "/binary.txt", std::string("text\0with a NUL", 15));
  write_file(files + "/wide.txt", "Wide\n" + std::string((1 << 20) + 1, 'w') + "\n");
  write_file(files + "/locked.txt", "Locked\n");
  chmod((files + "/locked.txt").c_str(), 0);
  std::string outside = dir + "/outside.txt";
  write_file(outside, "Outside\nNot below the indexed directory.\n");
  ASSERT_EQ(symlink(outside.c_str(), (files + "/away.txt").c_str()), 0);
  ASSERT_EQ(symlink((files + "/mill.txt").c_str(), (files + "/within.txt").c_str()), 0);
  bool root = geteuid() == 0;  // root reads it all the same
  std::string out;
  ASSERT_EQ(run_weir_index({dir + "/index", files}, &out), 0);
  EXPECT_NE(out.find("skipping " + files + "/binary.txt: binary content"), std::string::npos) << out;
  EXPECT_NE(out.find("skipping " + files + "/wide.txt: a line longer than"), std::string::npos) << out;
  EXPECT_NE(out.find("skipping " + files + "/away.txt: a link that leads out of"), std::string::npos) << out;
  if (!root) {
    EXPECT_NE(out.find("skipping " + files + "/locked.txt: Permission denied"), std::string::npos) << out;
  }
  std::string counts = root ? "12 files: 10 added, 0 updated, 0 unchanged, 0 removed, 2 skipped"
                            : "12 files: 9 added, 0 updated, 0 unchanged, 0 removed, 3 skipped";
  EXPECT_NE(out.find(counts), std::string::npos) << out;
}

struct Refusal {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string message;
};

TEST_F(WeirXapian, UnusableIndexesAndCommandLinesAreRefusedWithAMessage) {
  std::string index = dir + "/index";
  ASSERT_EQ(run_weir_index({"--stem", "french", index, files}), 0);
  mkdir((dir + "/junk").c_str(), 0755);
  write_file(dir + "/junk/iamglass", "not a Xapian version file");
  mkdir((dir + "/empty").c_str(), 0755);
  for (const Refusal& r : {
           Refusal{"missing index",
                   {WEIR_PROGRAM, "--db", "x=xapian:" + dir + "/none"},
                   1,
                   "weir: cannot open the Xapian index '"},
           Refusal{"corrupt index",
                   {WEIR_PROGRAM, "--db", "x=xapian:" + dir + "/junk"},
                   1,
                   "weir: cannot open the Xapian index '"},
           Refusal{"not an index",
                   {WEIR_PROGRAM, "--db", "x=xapian:" + dir + "/empty"},
                   1,
                   "weir: cannot open the Xapian index '"},
           Refusal{"no shard",
                   {WEIR_PROGRAM, "--db", "x=remote:127.0.0.1:1"},
                   1,
                   "weir: cannot reach the shard at 127.0.0.1:1: "},
           Refusal{"bad shard list", {WEIR_PROGRAM, "--db", "x=remote:127.0.0.1"}, 1, "weir: remote: takes HOST:PORT"},
           Refusal{"other stemming",
                   {WEIR_INDEX_PROGRAM, "--stem", "english", index, files},
                   1,
                   "was made with --stem french"},
           Refusal{
               "no language", {WEIR_INDEX_PROGRAM, "--stem", "klingon", index, files}, 2, "no stemming for 'klingon'"},
           Refusal{"no directory", {WEIR_INDEX_PROGRAM, index, dir + "/nowhere"}, 1, "cannot read directory"},
           Refusal{"no index",
                   {WEIR_INDEX_PROGRAM, dir + "/junk/iamglass", files},
                   1,
                   "weir-index: " + dir + "/junk/iamglass: "},
       }) {
    std::string out;
    EXPECT_EQ(run_program(r.args, &out), r.status) << r.what << ": " << out;
    EXPECT_NE(out.find(r.message), std::string::npos) << r.what << ": " << out;
  }
}

}  // namespace
