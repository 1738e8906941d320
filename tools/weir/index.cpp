// index.cpp: weir's in-memory index: reading the files of each database directory, their
// types, headlines and words, the directory-of-servers descriptions, and scoring a search.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tools/weir/weir.h"

namespace {

// Runs shorter than MIN_WORD or longer than MAX_WORD are dropped whole by weir_words, never cut.
// Files and queries are split by the same function, so changing either limit changes both sides
// alike.
constexpr size_t MIN_WORD = 2;
constexpr size_t MAX_WORD = 64;
constexpr size_t BINARY_PROBE = 8192;    // bytes looked at for a NUL when telling text from binary
constexpr double FEEDBACK_WEIGHT = 0.5;  // a feedback word counts half a seed word
constexpr long DEFAULT_MAX_DOCS = 40;    // when a search does not say
constexpr long LARGEST_ANSWER = 1000;    // most documents one answer lists
constexpr size_t DESCRIPTION_HEADLINES = 20;
constexpr size_t DESCRIPTION_SIZE = 2000;  // a description stays well inside what a client reads

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which a plain char above 0x7F can give.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Only what follows the last dot counts: "a.tar.GZ" gives "gz", while "README" and "name." both
// give an empty string.
std::string extension_of(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : lower(name.substr(dot + 1));
}

}  // namespace

// The document type by the file's name, then by its first bytes.
std::string weir_type_of(const std::string& name, const std::string& bytes) {
  // A known extension settles the type without a look at the contents, so a text file named
  // "x.gif" is typed GIF.
  std::string ext = extension_of(name);
  if (ext == "src") return "WSRC";
  if (ext == "gif") return "GIF";
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return "JPEG";
  if (ext == "bmp") return "BMP";
  // compare clamps to the length of the string, so a file shorter than six bytes just compares
  // unequal. The JPEG test below indexes bytes directly and therefore checks the size first.
  if (bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0) return "GIF";
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
    return "JPEG";
  // An empty file has no NUL and ends up as TEXT, and so does a file whose first NUL lies beyond
  // the probe.
  if (memchr(bytes.data(), 0, std::min(bytes.size(), BINARY_PROBE)) != nullptr) return "BINARY";
  return "TEXT";
}

// Text types have their contents indexed and their line starts recorded; documents of other types
// are found by file name alone.
bool weir_is_text_type(const std::string& type) { return type == "TEXT" || type == "WSRC"; }

// The first line of a text that holds more than blanks, its control characters made blanks,
// trimmed and cut to the headline size; the file name when there is none.
std::string weir_headline_of(const std::string& name, const std::string& type, const std::string& bytes) {
  // A WSRC document also takes its file name as headline, since its first line would be the
  // opening of the source description.
  if (type != "TEXT") return name;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string line;
    for (size_t i = pos; i < end; ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      // The carriage return of a CRLF line end becomes a blank here and is trimmed off below.
      // Bytes from 0x80 up pass through unchanged.
      line += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
    }
    size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) {
      size_t last = line.find_last_not_of(' ');
      line = line.substr(first, last - first + 1);
      if (line.size() > WEIR_HEADLINE_SIZE) line.resize(WEIR_HEADLINE_SIZE);
      return line;
    }
    pos = end + 1;
  }
  return name;
}

// The date is the UTC day as YYYYMMDD; the initial value of text stands when the time cannot be
// converted.
std::string weir_date_of(long long mtime) {
  time_t t = static_cast<time_t>(mtime);
  tm parts;
  char text[16] = "19700101";
  if (gmtime_r(&t, &parts) != nullptr) strftime(text, sizeof text, "%Y%m%d", &parts);
  return text;
}

// Gives the byte offset at which each line begins, so the vector's size is the line count that
// answers report and line ranges are checked against. An empty text has no lines.
std::vector<long> weir_line_starts_of(const std::string& bytes) {
  std::vector<long> starts;
  if (bytes.empty()) return starts;
  starts.push_back(0);
  // The loop stops one byte short so that a newline ending the text opens no further line:
  // "a\nb\n" gives 0 and 2, not 4.
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == '\n') starts.push_back(static_cast<long>(i + 1));
  return starts;
}

// The number of leading bytes of the file name that are indexed. Text files leave out the
// extension, so "notes.txt" gives 5; "photo.gif" gives 9, which makes "gif" a searchable word for
// it.
size_t weir_name_searched(const std::string& file_name, const std::string& type) {
  size_t dot = file_name.rfind('.');
  return weir_is_text_type(type) && dot != std::string::npos ? dot : file_name.size();
}

// Negative means the client did not say and becomes 40; 0 stays 0 and lists nothing; 5000 is cut
// to 1000. The result is never negative, which weir_search relies on when it casts it to size_t.
long weir_answer_limit(long max_docs) {
  if (max_docs < 0) max_docs = DEFAULT_MAX_DOCS;
  return std::min(max_docs, LARGEST_ANSWER);
}

namespace {

// weir_find_database returns the first database of a name, so a second one with the same name
// could never be reached.
bool name_taken(const WeirIndex* index, const std::string& name) {
  for (const WeirDatabase& db : index->dbs)
    if (db.name == name) return true;
  return false;
}

// Reads the plain file at `path` (not a link) whole; false when it cannot be read or is no
// plain file.
bool read_file(const std::string& path, std::string* bytes, struct stat* st) {
  // O_NOFOLLOW makes open fail when the last part of the path is a link, so a caller that wants a
  // link's file must pass the resolved target.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // The check is made on the open descriptor, so the type and the time left in *st belong to the
  // very file that is read.
  FILE* f = fstat(fd, st) == 0 && S_ISREG(st->st_mode) ? fdopen(fd, "rb") : nullptr;
  if (f == nullptr) {
    // Without a stream the descriptor is still ours to close; once fdopen succeeds, fclose closes
    // it too.
    close(fd);
    return false;
  }
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes->append(chunk, n);
  // fread returns 0 both at the end and on an error, and only ferror tells them apart. On false,
  // *bytes may hold part of the file.
  bool ok = ferror(f) == 0;
  fclose(f);
  return ok;
}

// The path with every link resolved; empty when it cannot be.
std::string real_path(const std::string& path) {
  // With a null buffer realpath allocates the result with malloc, hence the free below.
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string text = real;
  free(real);
  return text;
}

// Whether the resolved path `target` lies in the directory tree `root` (resolved too).
bool inside(const std::string& root, const std::string& target) {
  if (root.empty() || target.size() <= root.size()) return false;
  // The root "/" already ends in the slash that the next test looks for behind the prefix, so it
  // needs its own case.
  if (root == "/") return true;
  // The slash test keeps sibling names out: with root "/srv/a", the target "/srv/ab/x" shares the
  // prefix but has 'b' where the slash must be.
  return target.compare(0, root.size(), root) == 0 && target[root.size()] == '/';
}

// Text fit for a quoted value of a source description: no double quotes, no backslashes, no
// line ends.
std::string quotable(const std::string& text) {
  // Each byte is replaced by exactly one byte, so the length stays the same and a later cut cannot
  // split an escape.
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\'';
    else if (static_cast<unsigned char>(c) < 0x20)
      out += ' ';
    else
      out += c;
  }
  return out;
}

// Builds the text of one ".src" document for a database. A database with an engine is asked for
// its count and headlines; otherwise both come from the in-memory index.
std::string source_description(const WeirIndex* index, const WeirDatabase& db, const std::string& host, long port) {
  std::vector<std::string> headlines;
  size_t count = db.docs.size();
  if (db.engine.state != nullptr) {
    count = db.engine.describe(db.engine.state.get(), &headlines, DESCRIPTION_HEADLINES);
  } else {
    for (size_t i = 0; i < db.docs.size() && i < DESCRIPTION_HEADLINES; ++i)
      headlines.push_back(index->docs[db.docs[i]].headline);
  }
  std::string description = db.name + ": " + std::to_string(count) + " documents served by weir.";
  for (size_t i = 0; i < headlines.size(); ++i) description += (i == 0 ? " Headlines: " : "; ") + headlines[i];
  description = quotable(description);
  if (description.size() > DESCRIPTION_SIZE) description.resize(DESCRIPTION_SIZE);
  std::string h = quotable(host), name = quotable(db.name);
  return "(:source\n   :version 3\n   :ip-address \"" + h + "\"\n   :ip-name \"" + h + "\"\n   :tcp-port " +
         std::to_string(port) + "\n   :database-name \"" + name +
         "\"\n   :cost 0.00\n   :cost-unit :free\n   :maintainer \"weir\"\n\t:description\n\"" + description + "\"\n);";
}

// The rarer a word, the larger the factor: among 10 documents, a word in all of them gives ln 2,
// about 0.69, and a word in one gives ln 11, about 2.40. The postings must not be empty, which
// holds because a list is created only by adding to it.
double inverse_frequency(const WeirDatabase* db, const std::vector<WeirPosting>& postings) {
  return std::log(1.0 + static_cast<double>(db->docs.size()) / static_cast<double>(postings.size()));
}

// Adds the weight of one word to every document of the database that holds it; false when no
// document does.
bool add_word(const WeirDatabase* db, const std::string& word, double weight, std::unordered_map<size_t, double>* raw) {
  auto found = db->postings.find(word);
  if (found == db->postings.end()) return false;
  double idf = inverse_frequency(db, found->second);
  // Repeats count logarithmically: one occurrence gives a factor of 1, ten give about 3.3. Weights
  // of several words add up per document in *raw.
  for (const WeirPosting& p : found->second) (*raw)[p.doc] += weight * (1.0 + std::log(p.count)) * idf;
  return true;
}

}  // namespace

std::vector<std::string> weir_words(const char* text, size_t length) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < length) {
    while (i < length && !std::isalnum(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    while (i < length && std::isalnum(static_cast<unsigned char>(text[i]))) ++i;
    size_t n = i - start;
    // Any other character separates words, so "e-mail" yields only "mail", the "e" being too
    // short.
    if (n >= MIN_WORD && n <= MAX_WORD) words.push_back(lower(std::string(text + start, n)));
  }
  return words;
}

// Adds one document to the index and its words to the database's postings. Feedback terms are not
// set here; weir_finish_index works them out later.
void weir_add_document(WeirIndex* index, WeirDatabase* db, const std::string& file_name, std::string bytes,
                       long long mtime) {
  WeirDocument doc;
  // The number is the document's position in index->docs. Postings, db->docs and the id all hold
  // it, so documents must not be removed or reordered afterwards.
  size_t number = index->docs.size();
  doc.id = std::to_string(number) + ":" + db->name + "/" + file_name;
  doc.database = db->name;
  doc.name = file_name;
  doc.type = weir_type_of(file_name, bytes);
  doc.headline = weir_headline_of(file_name, doc.type, bytes);
  doc.date = weir_date_of(mtime);
  // Other types keep an empty list, which makes a line range on them fail as out of range.
  if (weir_is_text_type(doc.type)) doc.line_starts = weir_line_starts_of(bytes);

  // Occurrences in the name and the text are summed first, so that a document has one posting per
  // word and the length of a posting list equals the number of documents holding the word.
  std::unordered_map<std::string, int> counts;
  for (const std::string& w : weir_words(file_name.data(), weir_name_searched(file_name, doc.type))) counts[w]++;
  if (weir_is_text_type(doc.type))
    for (const std::string& w : weir_words(bytes.data(), bytes.size())) counts[w]++;
  for (const auto& [word, count] : counts) db->postings[word].push_back(WeirPosting{number, count});

  // The move comes last because the type, headline, line starts and words are all read from bytes
  // above.
  doc.bytes = std::move(bytes);
  index->docs.push_back(std::move(doc));
  db->docs.push_back(number);
}

// Returns 0 with *error only for a bad name or an unreadable directory; single files that cannot
// be served are skipped and the result is still 1.
int weir_add_database(WeirIndex* index, const std::string& name, const std::string& directory, std::string* error) {
  if (name.empty() || name_taken(index, name)) {
    *error = "database name '" + name + "' is empty or given twice";
    return 0;
  }
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    *error = "cannot read directory '" + directory + "': " + strerror(errno);
    return 0;
  }
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    // This drops "." and ".." along with hidden files.
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  }
  closedir(dir);
  // readdir promises no order; sorting makes document numbers, and so ids, repeatable for an
  // unchanged directory.
  std::sort(names.begin(), names.end());

  std::string root = real_path(directory);
  index->dbs.push_back(WeirDatabase{name, directory, false, {}, {}});
  // The pointer is taken after the push_back and stays good through the loop, since
  // weir_add_document adds no databases.
  WeirDatabase* db = &index->dbs.back();
  for (const std::string& file : names) {
    std::string path = directory + "/" + file;
    struct stat st;
    // lstat reports a link as a link; stat would follow it and the test below would never see one.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // A link is served only when it leads to a file inside the directory.
      std::string target = real_path(path);
      if (!inside(root, target)) {
        weir_log("skipping %s: a link that leads %s", path.c_str(),
                 target.empty() ? "nowhere" : ("outside " + directory).c_str());
        continue;
      }
      if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      // read_file refuses links, so it is given the target, while the document keeps the link's
      // own name from `file`.
      path = target;
    } else if (!S_ISREG(st.st_mode)) {
      continue;
    }
    std::string bytes;
    if (!read_file(path, &bytes, &st)) {
      weir_log("skipping unreadable file %s", path.c_str());
      continue;
    }
    weir_add_document(index, db, file, std::move(bytes), static_cast<long long>(st.st_mtime));
  }
  return 1;
}

// Adds a database holding one source description for each database already in the index, so it has
// to be called after those have been added and filled.
int weir_add_directory(WeirIndex* index, const std::string& name, const std::string& host, long port,
                       std::string* error) {
  if (name.empty() || name_taken(index, name)) {
    *error = "directory name '" + name + "' is empty or names a database";
    return 0;
  }
  // Counted before the push_back so that the directory does not describe itself.
  size_t others = index->dbs.size();
  index->dbs.push_back(WeirDatabase{name, "", true, {}, {}});
  long long now = static_cast<long long>(time(nullptr));
  for (size_t i = 0; i < others; ++i) {
    std::string text = source_description(index, index->dbs[i], host, port);
    // The ".src" ending makes weir_type_of return WSRC. The description is indexed as text, so a
    // search for a word in a listed headline finds the database that holds it.
    weir_add_document(index, &index->dbs.back(), index->dbs[i].name + ".src", text, now);
  }
  return 1;
}

// Picks each document's strongest words as its feedback terms. The weights depend on the whole
// database, so this must run after the last document is added; until then feedback adds nothing to
// a search.
void weir_finish_index(WeirIndex* index) {
  for (const WeirDatabase& db : index->dbs) {
    // Postings are grouped by word and are regrouped here by document. The string pointers refer
    // to keys of db.postings, which does not change meanwhile.
    std::unordered_map<size_t, std::vector<std::pair<double, const std::string*>>> weighted;
    for (const auto& [word, postings] : db.postings) {
      double idf = inverse_frequency(&db, postings);
      for (const WeirPosting& p : postings) weighted[p.doc].push_back({(1.0 + std::log(p.count)) * idf, &word});
    }
    for (auto& [doc, terms] : weighted) {
      // Only the kept terms are sorted. Equal weights fall back to alphabetical order, because the
      // iteration order of the unordered map would otherwise decide which words stay.
      size_t keep = std::min(terms.size(), WEIR_FEEDBACK_TERMS);
      std::partial_sort(
          terms.begin(), terms.begin() + static_cast<long>(keep), terms.end(),
          [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : *a.second < *b.second; });
      std::vector<std::string>& out = index->docs[doc].feedback_terms;
      out.clear();
      for (size_t i = 0; i < keep; ++i) out.push_back(*terms[i].second);
    }
  }
}

size_t weir_document_count(const WeirIndex* index) {
  size_t count = index->docs.size();
  // Only the counts are wanted, so each engine is asked for no headlines.
  std::vector<std::string> none;
  for (const WeirDatabase& db : index->dbs)
    if (db.engine.state != nullptr) count += db.engine.describe(db.engine.state.get(), &none, 0);
  return count;
}

const WeirDatabase* weir_find_database(const WeirIndex* index, const char* name) {
  if (name == nullptr) return nullptr;
  for (const WeirDatabase& db : index->dbs)
    if (db.name == name) return &db;
  return nullptr;
}

// The digits that start an id lead straight to the document, and the whole id is then compared, so
// a right number with a wrong name finds nothing. The id is read by size and needs no terminating
// NUL.
const WeirDocument* weir_find_document(const WeirIndex* index, const char* id, size_t size) {
  if (id == nullptr) return nullptr;
  size_t number = 0, i = 0;
  // Stopping after 12 digits keeps a long run of digits from overflowing a 64-bit number.
  while (i < size && i < 12 && std::isdigit(static_cast<unsigned char>(id[i])))
    number = number * 10 + static_cast<size_t>(id[i++] - '0');
  if (i == 0 || number >= index->docs.size()) return nullptr;
  const WeirDocument& doc = index->docs[number];
  if (doc.id.size() != size || memcmp(doc.id.data(), id, size) != 0) return nullptr;
  return &doc;
}

// Ranks the database's documents by the summed weights of seed and feedback words. *used receives
// the seed words that occur in the database, in query order.
std::vector<WeirMatch> weir_search(const WeirIndex* index, const WeirDatabase* db, const char* seed_words,
                                   const std::vector<const WeirDocument*>& feedback, long max_docs, std::string* used) {
  (void)index;
  std::unordered_map<size_t, double> raw;
  std::vector<std::string> seeds;
  if (seed_words != nullptr) seeds = weir_words(seed_words, strlen(seed_words));
  used->clear();
  std::vector<std::string> seen;
  for (const std::string& w : seeds) {
    // A repeated seed word counts once, so "fish fish" scores like "fish".
    if (std::find(seen.begin(), seen.end(), w) != seen.end()) continue;
    seen.push_back(w);
    if (add_word(db, w, 1.0, &raw)) *used += (used->empty() ? "" : " ") + w;
  }
  // Feedback terms are not listed in *used, yet they can bring in documents that hold no seed
  // word. A term that is also a seed adds to it, for a total weight of 1.5.
  for (const WeirDocument* f : feedback)
    for (const std::string& t : f->feedback_terms) add_word(db, t, FEEDBACK_WEIGHT, &raw);

  std::vector<std::pair<double, size_t>> ranked;
  for (const auto& [doc, value] : raw)
    if (value > 0) ranked.push_back({value, doc});
  size_t limit = std::min(static_cast<size_t>(weir_answer_limit(max_docs)), ranked.size());
  // Only the documents the answer lists are put in order.
  std::partial_sort(
      ranked.begin(), ranked.begin() + static_cast<long>(limit), ranked.end(),
      [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  // The best documents come first, equal values ordered by lower document number so that the order
  // is repeatable. With no match the loop below does not run and front() is never called.
  ranked.resize(limit);

  std::vector<WeirMatch> matches;
  for (const auto& [value, doc] : ranked) {
    // Scores are relative to the best document, which gets 1000: values of 3.0 and 1.2 give 1000
    // and 400. The floor of 1 keeps a very weak match from rounding to 0.
    long score = std::lround(1000.0 * value / ranked.front().first);
    matches.push_back(WeirMatch{doc, std::max(score, 1L)});
  }
  return matches;
}
