// weir-index: builds or brings up to date the Xapian index that weir serves as a `xapian:`
// database (or that xapian-tcpsrv serves as a shard of a `remote:` one) from the files below
// directories: new and changed files indexed, unchanged ones skipped, removed ones deleted.
#include <sys/stat.h>
#include <unistd.h>

#include <xapian.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/weir/weir.h"
#include "tools/weir/xapian.h"

// weircore's parts report through these; weir-index has no window and no log but stderr.
void SendToStatus(char* str, short reset) {
  (void)reset;
  fprintf(stderr, "weir-index: %s\n", str);
}
void SendToResults(char* str) { fprintf(stderr, "weir-index: %s\n", str); }

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t HEAD_SIZE = 8192;        // what tells a file's type (as weir's index reads it)
constexpr size_t LONGEST_LINE = 1 << 20;  // a text with a longer line is not a text to serve
constexpr auto PROGRESS_EVERY = std::chrono::milliseconds(250);

const char* const USAGE =
    "usage: weir-index [--stem LANG] [--store-text] INDEXDIR DIR...\n"
    "  --stem LANG    stemming language of a new index (default english; none for no stemming)\n"
    "  --store-text   keep each document's content in the index (for remote: shards)\n";

struct Options {
  std::string stem;  // empty: the index's own, or english for a new one
  bool store_text = false;
  std::string index_dir;
  std::vector<std::string> dirs;
};

// One file found below a directory.
struct Entry {
  std::string path;  // absolute
  std::string name;  // below its directory
  std::string stamp;
};

struct Tally {
  size_t added = 0, updated = 0, unchanged = 0, removed = 0, skipped = 0;
};

// What the index holds of one file.
struct Known {
  Xapian::docid id;
  std::string stamp;
};

int refuse(const std::string& problem) {
  fprintf(stderr, "weir-index: %s\n%s", problem.c_str(), USAGE);
  return 0;
}

int parse_command_line(int argc, char** argv, Options* options) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    std::string option = argv[i];
    if (option == "--help") {
      fputs(USAGE, stdout);
      exit(0);
    } else if (option == "--store-text") {
      options->store_text = true;
    } else if (option == "--stem" && i + 1 < argc) {
      options->stem = argv[++i];
    } else {
      return refuse("unknown option or missing value: " + option);
    }
  }
  if (argc - i < 2) return refuse("an INDEXDIR and at least one DIR are needed");
  options->index_dir = argv[i++];
  for (; i < argc; ++i) options->dirs.push_back(argv[i]);
  return 1;
}

std::string stamp_of(const struct stat& st, bool store_text) {
  return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
         std::to_string(st.st_size) + (store_text ? " text" : "");
}

bool is_below(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

// The plain files below `dir` (hidden files and directories left out, and the index itself);
// false when the directory cannot be read.
bool walk(const std::string& dir, const std::string& index_dir, const Options& options, std::vector<Entry>* out,
          std::set<std::string>* seen) {
  std::error_code ec;
  auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
  if (ec) return false;
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) {
      fprintf(stderr, "weir-index: skipping below %s: %s\n", dir.c_str(), ec.message().c_str());
      ec.clear();
      continue;
    }
    std::string path = it->path().string();
    if (it->path().filename().string()[0] == '.' || path == index_dir || is_below(path, index_dir)) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    // A link is followed only to a file inside the directory's tree, as weir serves a directory.
    if (it->is_symlink(ec) && !is_below(fs::weakly_canonical(it->path(), ec).string(), dir)) {
      fprintf(stderr, "weir-index: skipping %s: a link that leads out of %s\n", path.c_str(), dir.c_str());
      continue;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !seen->insert(path).second) continue;
    out->push_back(Entry{path, fs::relative(it->path(), dir, ec).generic_string(), stamp_of(st, options.store_text)});
  }
  return true;
}

bool read_part(const std::string& path, size_t most, std::string* bytes, std::string* why) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *why = strerror(errno);
    return false;
  }
  char chunk[65536];
  size_t n;
  bytes->clear();
  while (bytes->size() < most && (n = fread(chunk, 1, std::min(sizeof chunk, most - bytes->size()), f)) > 0)
    bytes->append(chunk, n);
  bool ok = ferror(f) == 0;
  if (!ok) *why = "read error";
  fclose(f);
  return ok;
}

size_t longest_line(const std::string& bytes) {
  size_t longest = 0, start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  return longest;
}

// The document of one file: what weir's headers need in values, its words (and its name's)
// with positions; false with the reason when the file is not fit to serve.
bool make_document(const Entry& e, const Options& options, Xapian::TermGenerator* words, Xapian::Document* doc,
                   std::string* why) {
  std::string bytes;
  if (!read_part(e.path, HEAD_SIZE, &bytes, why)) return false;
  std::string base = fs::path(e.path).filename().string();
  std::string type = weir_type_of(base, bytes);
  std::string ext = fs::path(base).extension().string();
  for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (type == "BINARY" && (ext == ".txt" || ext == ".text")) {
    *why = "binary content in a file named as a text";
    return false;
  }
  bool text = weir_is_text_type(type);
  if (text && !read_part(e.path, SIZE_MAX, &bytes, why)) return false;
  if (text && longest_line(bytes) > LONGEST_LINE) {
    *why = "a line longer than " + std::to_string(LONGEST_LINE) + " bytes";
    return false;
  }
  struct stat st;
  if (stat(e.path.c_str(), &st) != 0) {
    *why = strerror(errno);
    return false;
  }
  words->set_document(*doc);
  words->index_text(base.substr(0, weir_name_searched(base, type)));
  if (text) {
    words->increase_termpos();
    words->index_text(bytes);
  }
  doc->add_boolean_term(weir_unique_term(e.path));
  long lines = text ? static_cast<long>(weir_line_starts_of(bytes).size()) : 0;
  doc->add_value(VALUE_HEADER, weir_header_value(WeirIndexedHeader{e.name, type, weir_date_of(st.st_mtime),
                                                                   weir_headline_of(base, type, bytes),
                                                                   static_cast<long>(st.st_size), lines, e.path}));
  doc->add_value(VALUE_STAMP, e.stamp);
  doc->add_value(VALUE_PATH, e.path);
  if (options.store_text) {
    if (!text && !read_part(e.path, SIZE_MAX, &bytes, why)) return false;
    doc->set_data(bytes);
    doc->add_value(VALUE_STORED, "1");
  }
  return true;
}

// Every document already in the index, by file path.
std::map<std::string, Known> known_files(const Xapian::Database& db) {
  std::map<std::string, Known> known;
  for (auto p = db.postlist_begin(""); p != db.postlist_end(""); ++p) {
    Xapian::Document doc = db.get_document(*p);
    known[doc.get_value(VALUE_PATH)] = Known{*p, doc.get_value(VALUE_STAMP)};
  }
  return known;
}

// The index's stemming: the one it was made with; a new index takes --stem (english).
bool choose_stem(Xapian::WritableDatabase& db, Options* options) {
  std::string made = db.get_metadata(WEIR_STEM_KEY);
  if (db.get_doccount() > 0 && db.get_metadata(WEIR_INDEX_KEY) != "1") {
    fprintf(stderr, "weir-index: %s holds a Xapian database that weir-index did not make\n",
            options->index_dir.c_str());
    return false;
  }
  if (!made.empty() && !options->stem.empty() && made != options->stem) {
    fprintf(stderr, "weir-index: %s was made with --stem %s; give the same or index into a new directory\n",
            options->index_dir.c_str(), made.c_str());
    return false;
  }
  if (options->stem.empty()) options->stem = made.empty() ? WEIR_DEFAULT_STEM : made;
  if (db.get_metadata(WEIR_INDEX_KEY) != "1") db.set_metadata(WEIR_INDEX_KEY, "1");
  if (made != options->stem) db.set_metadata(WEIR_STEM_KEY, options->stem);
  return true;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void show_progress(size_t done, size_t total, Clock::time_point start, bool last) {
  double rate = done / std::max(seconds_since(start), 1e-6);
  fprintf(stderr, "\rweir-index: %zu / %zu files, %.0f documents/s%s", done, total, rate, last ? "\n" : "");
}

// Indexes what is new or changed, counting every file in the tally.
void index_files(Xapian::WritableDatabase& db, const std::vector<Entry>& files, std::map<std::string, Known>* known,
                 const Options& options, Tally* tally) {
  Xapian::TermGenerator words;
  words.set_stemmer(Xapian::Stem(options.stem == "none" ? "" : options.stem));
  bool terminal = isatty(2) != 0;
  Clock::time_point start = Clock::now(), shown = start;
  for (size_t i = 0; i < files.size(); ++i) {
    const Entry& e = files[i];
    auto was = known->find(e.path);
    bool present = was != known->end();
    if (present && was->second.stamp == e.stamp) {
      tally->unchanged++;
    } else {
      Xapian::Document doc;
      std::string why;
      if (make_document(e, options, &words, &doc, &why)) {
        // A file the index does not know has no document to replace.
        if (present)
          db.replace_document(was->second.id, doc);
        else
          db.add_document(doc);
        (present ? tally->updated : tally->added)++;
      } else {
        fprintf(stderr, "%sweir-index: skipping %s: %s\n", terminal ? "\r" : "", e.path.c_str(), why.c_str());
        if (present) db.delete_document(was->second.id);
        tally->skipped++;
      }
    }
    if (present) known->erase(was);
    if (terminal && Clock::now() - shown >= PROGRESS_EVERY) {
      show_progress(i + 1, files.size(), start, false);
      shown = Clock::now();
    }
  }
  if (terminal) show_progress(files.size(), files.size(), start, true);
}

// Deletes the documents of files below the directories that are gone.
void remove_vanished(Xapian::WritableDatabase& db, const std::map<std::string, Known>& left,
                     const std::vector<std::string>& dirs, Tally* tally) {
  for (const auto& [path, k] : left) {
    for (const std::string& dir : dirs) {
      if (is_below(path, dir)) {
        db.delete_document(k.id);
        tally->removed++;
        break;
      }
    }
  }
}

unsigned long long size_on_disk(const std::string& dir) {
  unsigned long long total = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  return total;
}

int run(Options* options) {
  std::error_code ec;
  std::vector<std::string> dirs;
  for (const std::string& d : options->dirs) {
    fs::path canonical = fs::canonical(d, ec);
    if (ec || !fs::is_directory(canonical)) {
      fprintf(stderr, "weir-index: cannot read directory '%s': %s\n", d.c_str(),
              ec ? ec.message().c_str() : "not a directory");
      return 1;
    }
    dirs.push_back(canonical.string());
  }
  Clock::time_point start = Clock::now();
  Xapian::WritableDatabase db(options->index_dir, Xapian::DB_CREATE_OR_OPEN);
  if (!choose_stem(db, options)) return 1;
  std::string index_dir = fs::canonical(options->index_dir).string();
  std::vector<Entry> files;
  std::set<std::string> seen;
  for (const std::string& d : dirs) {
    size_t first = files.size();
    walk(d, index_dir, *options, &files, &seen);
    // In name order, so that new documents are numbered (and listed) as weir lists a directory.
    std::sort(files.begin() + static_cast<long>(first), files.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
  }
  std::map<std::string, Known> known = known_files(db);
  Tally tally;
  index_files(db, files, &known, *options, &tally);
  remove_vanished(db, known, dirs, &tally);
  db.commit();
  double took = seconds_since(start);
  printf(
      "weir-index: %s: %zu files: %zu added, %zu updated, %zu unchanged, %zu removed, %zu skipped in %.1f s "
      "(%.0f documents/s); %u documents, %llu bytes on disk\n",
      options->index_dir.c_str(), files.size(), tally.added, tally.updated, tally.unchanged, tally.removed,
      tally.skipped, took, (tally.added + tally.updated) / std::max(took, 1e-6), db.get_doccount(),
      size_on_disk(options->index_dir));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_command_line(argc, argv, &options)) return 2;
  try {
    if (options.stem != "" && options.stem != "none") Xapian::Stem check(options.stem);
  } catch (const Xapian::Error&) {
    fprintf(stderr, "weir-index: no stemming for '%s'; languages: %s none\n", options.stem.c_str(),
            Xapian::Stem::get_available_languages().c_str());
    return 2;
  }
  try {
    return run(&options);
  } catch (const Xapian::Error& e) {
    fprintf(stderr, "weir-index: %s: %s\n", options.index_dir.c_str(), e.get_description().c_str());
    return 1;
  }
}
