// xapian.cpp: weir's databases kept by Xapian: an index that weir-index built (xapian:DIR) or
// the shards that xapian-tcpsrv serves (remote:HOST:PORT,...), which Xapian searches as one;
// a search through Xapian's query parser with relevance feedback, a document's text, and a
// pool of open handles so that many connections search at once (a handle serves one at a time).
#include "tools/weir/xapian.h"

#include <xapian.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t LONGEST_TERM = 240;     // Xapian takes terms up to 245 bytes
constexpr double FEEDBACK_WEIGHT = 0.5;  // an expand term counts half a seed word, as in memory
// A handle looks for a newer revision of its database (weir-index has committed) before a
// search; a remote one, whose look is a round trip, at most once in this time.
constexpr auto REMOTE_REOPEN_INTERVAL = std::chrono::seconds(1);
// Most handles open at once on one database (each holds a few files, or a connection to every
// shard); more searches at the same time wait for one.
constexpr size_t MOST_HANDLES = 64;
// Document numbers looked at per headline a description shows (deleted documents leave gaps).
constexpr size_t DESCRIBE_TRIES = 50;

struct Shard {
  std::string host;
  unsigned port;
};

// One open database with its query parser; used by one connection at a time.
struct Handle {
  Xapian::Database db;
  Xapian::QueryParser parser;
  Clock::time_point checked;  // when it last looked for a newer revision
};

// Expand terms are words: not the unique term that names a file.
struct WordsOnly : Xapian::ExpandDecider {
  bool operator()(const std::string& term) const override { return term.empty() || term[0] != 'Q'; }
};

}  // namespace

struct WeirXapian {
  std::string name;       // the weir database it is
  std::string directory;  // xapian: the index; empty for shards
  std::vector<Shard> shards;
  unsigned timeout_ms;
  std::string stem;               // the index's stemming language
  std::mutex mutex;               // guards idle and handles
  std::condition_variable freed;  // a handle went back to idle, or one fewer exists
  std::vector<std::unique_ptr<Handle>> idle;
  size_t handles = 0;  // in existence: idle, in use or being opened
};

namespace {

std::string where(const WeirXapian* x) {
  if (x->shards.empty()) return x->directory;
  std::string out;
  for (const Shard& s : x->shards) out += (out.empty() ? "" : ",") + s.host + ":" + std::to_string(s.port);
  return out;
}

Xapian::Database open_shard(const Shard& s, unsigned timeout_ms) {
  return Xapian::Remote::open(s.host, s.port, timeout_ms, timeout_ms);
}

// A new handle on the database; NULL with the reason in `error`.
std::unique_ptr<Handle> open_handle(WeirXapian* x, std::string* error) {
  try {
    auto h = std::make_unique<Handle>();
    if (x->shards.empty()) {
      h->db = Xapian::Database(x->directory);
    } else {
      for (const Shard& s : x->shards) h->db.add_database(open_shard(s, x->timeout_ms));
    }
    h->parser.set_database(h->db);
    h->parser.set_stemmer(Xapian::Stem(x->stem == "none" ? "" : x->stem));
    h->parser.set_stemming_strategy(Xapian::QueryParser::STEM_SOME);
    h->parser.set_default_op(Xapian::Query::OP_OR);
    h->checked = Clock::now();
    return h;
  } catch (const Xapian::Error& e) {
    *error = e.get_description();
    return nullptr;
  }
}

// Counts a handle that was dropped (or never opened) out.
void discard(WeirXapian* x) {
  std::lock_guard<std::mutex> lock(x->mutex);
  x->handles--;
  x->freed.notify_one();
}

// A handle for one search: an idle one brought up to the database's latest revision, or a new
// one while fewer than MOST_HANDLES exist (else the first to come back). A handle whose look for
// a new revision fails (its shard went away) is replaced. NULL with the reason in `error`.
std::unique_ptr<Handle> acquire(WeirXapian* x, std::string* error) {
  std::unique_ptr<Handle> h;
  {
    std::unique_lock<std::mutex> lock(x->mutex);
    x->freed.wait(lock, [x] { return !x->idle.empty() || x->handles < MOST_HANDLES; });
    if (!x->idle.empty()) {
      h = std::move(x->idle.back());
      x->idle.pop_back();
    } else {
      x->handles++;
    }
  }
  Clock::time_point now = Clock::now();
  if (h != nullptr && (x->shards.empty() || now - h->checked >= REMOTE_REOPEN_INTERVAL)) {
    h->checked = now;
    try {
      h->db.reopen();
    } catch (const Xapian::Error&) {
      h = nullptr;
    }
  }
  if (h == nullptr) h = open_handle(x, error);
  if (h == nullptr) discard(x);
  return h;
}

void release(WeirXapian* x, std::unique_ptr<Handle> h) {
  std::lock_guard<std::mutex> lock(x->mutex);
  x->idle.push_back(std::move(h));
  x->freed.notify_one();
}

// The number a document id starts with ("N:..."); 0 when it does not.
Xapian::docid number_of(const std::string& id) {
  Xapian::docid n = 0;
  size_t i = 0;
  while (i < id.size() && i < 10 && id[i] >= '0' && id[i] <= '9')
    n = n * 10 + static_cast<Xapian::docid>(id[i++] - '0');
  return i > 0 && i < id.size() && id[i] == ':' ? n : 0;
}

std::string id_of(const WeirXapian* x, Xapian::docid n, const WeirIndexedHeader& header) {
  return std::to_string(n) + ":" + x->name + "/" + header.name;
}

// The document an id names, if it is one of this database's: true with it in *doc and its
// header in *header.
bool document_of(const WeirXapian* x, const Xapian::Database& db, const std::string& id, Xapian::Document* doc,
                 WeirIndexedHeader* header) {
  Xapian::docid n = number_of(id);
  if (n == 0) return false;
  try {
    *doc = db.get_document(n);
  } catch (const Xapian::DocNotFoundError&) {
    return false;
  }
  return weir_header_of(doc->get_value(VALUE_HEADER), header) && id_of(x, n, *header) == id;
}

Xapian::Query parse(Xapian::QueryParser& parser, const char* words) {
  std::string text = words != nullptr ? words : "";
  try {
    return parser.parse_query(text);
  } catch (const Xapian::QueryParserError&) {
    return parser.parse_query(text, 0);  // a stray operator or bracket: words only
  }
}

// The seed words that occur in the database, as the client wrote them, each once. The match
// has counted every term of its query (so shards are not asked again).
std::string words_used(const Handle& h, const Xapian::Query& query, const Xapian::MSet& mset) {
  std::vector<std::string> seen;
  std::string used;
  for (auto t = query.get_terms_begin(); t != query.get_terms_end(); ++t) {
    if (std::find(seen.begin(), seen.end(), *t) != seen.end() || mset.get_termfreq(*t) == 0) continue;
    seen.push_back(*t);
    auto u = h.parser.unstem_begin(*t);
    std::string word = u != h.parser.unstem_end(*t) ? *u : (*t)[0] == 'Z' ? (*t).substr(1) : *t;
    used += (used.empty() ? "" : " ") + word;
  }
  return used;
}

// The seed query with the feedback documents' expand terms added at half weight.
Xapian::Query with_feedback(Xapian::Enquire& enquire, const Xapian::Query& query, const Xapian::RSet& rset) {
  if (rset.empty()) return query;
  enquire.set_query(query);
  WordsOnly decider;
  // Exact term frequencies: over shards, the expand terms are then those of one index.
  Xapian::ESet eset = enquire.get_eset(WEIR_FEEDBACK_TERMS, rset, Xapian::Enquire::USE_EXACT_TERMFREQ, &decider);
  if (eset.empty()) return query;
  Xapian::Query expand(Xapian::Query::OP_SCALE_WEIGHT, Xapian::Query(Xapian::Query::OP_OR, eset.begin(), eset.end()),
                       FEEDBACK_WEIGHT);
  return query.empty() ? expand : Xapian::Query(Xapian::Query::OP_OR, query, expand);
}

WeirHit hit_of(const WeirXapian* x, const Xapian::MSetIterator& m, double best) {
  WeirIndexedHeader header = {};
  std::string value = x->shards.empty() ? m.get_document().get_value(VALUE_HEADER) : m.get_collapse_key();
  if (!weir_header_of(value, &header)) header = WeirIndexedHeader{"?", "", "", "?", 0, 0, ""};  // not one of weir-index
  long score = best > 0 ? std::lround(1000.0 * m.get_weight() / best) : 1000;
  return WeirHit{id_of(x, *m, header), header.type,  header.headline,    header.date,
                 header.size,          header.lines, std::max(score, 1L)};
}

void run_search(const WeirXapian* x, Handle* h, const char* seed_words, const std::vector<std::string>& feedback,
                long max_docs, WeirFound* found) {
  Xapian::Query query = parse(h->parser, seed_words);
  Xapian::RSet rset;
  Xapian::Document doc;
  WeirIndexedHeader header;
  for (const std::string& id : feedback)
    if (document_of(x, h->db, id, &doc, &header)) rset.add_document(number_of(id));
  found->feedback = rset.size();
  Xapian::Enquire enquire(h->db);
  enquire.set_query(with_feedback(enquire, query, rset));
  // From shards, each match brings its header along as its collapse key (which is unique, so
  // nothing is collapsed); a local index reads the headers of the matches listed, which costs
  // less than reading the key of every document the match looks at.
  if (!x->shards.empty()) enquire.set_collapse_key(VALUE_HEADER);
  Xapian::MSet mset = enquire.get_mset(0, static_cast<Xapian::doccount>(weir_answer_limit(max_docs)), 0,
                                       rset.empty() ? nullptr : &rset);
  found->used = words_used(*h, query, mset);
  double best = mset.empty() ? 0 : mset.begin().get_weight();
  for (auto m = mset.begin(); m != mset.end(); ++m) found->hits.push_back(hit_of(x, m, best));
}

std::string unavailable(const WeirXapian* x, const std::string& reason) {
  return "Database " + x->name + " cannot be searched now (" + where(x) + "): " + reason;
}

// Runs `work` on a handle. A handle whose database changed under it, or whose connection
// broke, is dropped and the work tried once more on a new one (a shard that restarted is
// found again); a time-out is not tried again. False with the reason in `trouble`.
bool with_handle(WeirXapian* x, const std::function<void(Handle*)>& work, std::string* trouble) {
  std::string error;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::unique_ptr<Handle> h = acquire(x, &error);
    if (h == nullptr) break;
    bool again = false;
    try {
      work(h.get());
      release(x, std::move(h));
      return true;
    } catch (const Xapian::NetworkTimeoutError& e) {
      error = e.get_description();
    } catch (const Xapian::NetworkError& e) {
      error = e.get_description();
      again = true;
    } catch (const Xapian::DatabaseModifiedError& e) {
      error = e.get_description();
      again = true;
    } catch (const Xapian::Error& e) {
      error = e.get_description();
    }
    discard(x);  // the handle is dropped
    if (!again) break;
  }
  *trouble = unavailable(x, error);
  return false;
}

bool xapian_search(WeirXapian* x, const char* seed_words, const std::vector<std::string>& feedback, long max_docs,
                   WeirFound* found) {
  return with_handle(
      x,
      [&](Handle* h) {
        *found = WeirFound{};
        run_search(x, h, seed_words, feedback, max_docs, found);
      },
      &found->trouble);
}

bool read_whole_file(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  *bytes = text.str();
  return in.good() || in.eof();
}

// 1 with the document filled, 0 when the id names none, -1 when its text cannot be had.
int fill_document(const WeirXapian* x, const Handle& h, const std::string& id, WeirDocument* out,
                  std::string* trouble) {
  Xapian::Document doc;
  WeirIndexedHeader header;
  if (!document_of(x, h.db, id, &doc, &header)) return 0;
  out->id = id;
  out->database = x->name;
  out->name = header.name;
  out->type = header.type;
  out->headline = header.headline;
  out->date = header.date;
  out->bytes.clear();
  if (doc.get_value(VALUE_STORED) == "1") {
    out->bytes = doc.get_data();
  } else if (!read_whole_file(header.path, &out->bytes)) {
    *trouble = "The text of " + id + " is not stored in the index and its file cannot be read";
    return -1;
  }
  if (weir_is_text_type(out->type)) out->line_starts = weir_line_starts_of(out->bytes);
  return 1;
}

int xapian_fetch(WeirXapian* x, const std::string& id, WeirDocument* doc, std::string* trouble) {
  int result = 0;
  if (!with_handle(
          x, [&](Handle* h) { result = fill_document(x, *h, id, doc, trouble); }, trouble))
    return -1;
  return result;
}

size_t xapian_describe(WeirXapian* x, std::vector<std::string>* headlines, size_t most) {
  size_t count = 0;
  std::string trouble;
  with_handle(
      x,
      [&](Handle* h) {
        headlines->clear();
        count = h->db.get_doccount();
        // The first documents by number, each read alone: the list of every document would come
        // whole from a shard.
        WeirIndexedHeader header;
        Xapian::docid last = h->db.get_lastdocid();
        for (Xapian::docid n = 1; n <= last && n <= most * DESCRIBE_TRIES && headlines->size() < most; ++n) {
          try {
            if (weir_header_of(h->db.get_document(n).get_value(VALUE_HEADER), &header))
              headlines->push_back(header.headline);
          } catch (const Xapian::DocNotFoundError&) {
          }
        }
      },
      &trouble);
  return count;
}

// "HOST:PORT" (an IPv6 host in brackets) into a shard; false when it is not one.
bool shard_of(const std::string& text, Shard* shard) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  char* end = nullptr;
  long port = strtol(text.c_str() + colon + 1, &end, 10);
  if (*end != '\0' || port < 1 || port > 65535) return false;
  *shard = Shard{host, static_cast<unsigned>(port)};
  return true;
}

bool parse_db_source(const std::string& source, WeirXapian* x, std::string* error) {
  if (source.rfind("xapian:", 0) == 0) {
    x->directory = source.substr(7);
    if (!x->directory.empty()) return true;
    *error = "xapian: takes the directory of an index made by weir-index";
    return false;
  }
  size_t pos = 7;  // after "remote:"
  while (pos <= source.size()) {
    size_t comma = std::min(source.find(',', pos), source.size());
    Shard s;
    if (!shard_of(source.substr(pos, comma - pos), &s)) {
      *error = "remote: takes HOST:PORT[,HOST:PORT...], not '" + source.substr(7) + "'";
      return false;
    }
    x->shards.push_back(s);
    pos = comma + 1;
  }
  return true;
}

// Opens each shard alone first, so that the message names the one out of reach.
bool reach_shards(const WeirXapian* x, std::string* error) {
  for (const Shard& s : x->shards) {
    try {
      open_shard(s, x->timeout_ms);
    } catch (const Xapian::Error& e) {
      *error = "cannot reach the shard at " + s.host + ":" + std::to_string(s.port) + ": " + e.get_description();
      return false;
    }
  }
  return true;
}

// Opens the first handle: the index must be one of weir-index's; its stemming is taken over.
bool open_first(WeirXapian* x, std::string* error) {
  if (!x->shards.empty() && !reach_shards(x, error)) return false;
  std::unique_ptr<Handle> h = open_handle(x, error);
  if (h == nullptr) {
    *error = "cannot open the Xapian index '" + where(x) + "': " + *error;
    return false;
  }
  try {
    if (h->db.get_metadata(WEIR_INDEX_KEY) != "1") {
      // Not "'" + ...: GCC 12 at -O3 warns -Wrestrict on a one-character string put first.
      error->assign(1, '\'').append(where(x)).append("' is not an index made by weir-index");
      return false;
    }
    x->stem = h->db.get_metadata(WEIR_STEM_KEY);
    h->db.get_doccount();
  } catch (const Xapian::Error& e) {
    *error = "cannot read the Xapian index '" + where(x) + "': " + e.get_description();
    return false;
  }
  if (x->stem.empty()) x->stem = WEIR_DEFAULT_STEM;
  h = open_handle(x, error);  // again, now with the index's stemmer
  if (h == nullptr) return false;
  x->handles = 1;
  release(x, std::move(h));
  return true;
}

}  // namespace

std::string weir_unique_term(const std::string& path) {
  std::string term = "Q" + path;
  if (term.size() <= LONGEST_TERM) return term;
  char hash[24];
  snprintf(hash, sizeof hash, "#%016zx", std::hash<std::string>{}(path));
  return term.substr(0, LONGEST_TERM - 17) + hash;
}

std::string weir_header_value(const WeirIndexedHeader& h) {
  std::string value;
  for (const std::string& field :
       {h.name, h.type, std::to_string(h.size), std::to_string(h.lines), h.date, h.headline, h.path})
    value.append(field).push_back('\0');
  return value;
}

bool weir_header_of(const std::string& value, WeirIndexedHeader* h) {
  std::vector<std::string> fields;
  size_t start = 0, end;
  while ((end = value.find('\0', start)) != std::string::npos) {
    fields.emplace_back(value, start, end - start);
    start = end + 1;
  }
  if (fields.size() != 7 || start != value.size()) return false;
  *h = WeirIndexedHeader{fields[0], fields[1], fields[4], fields[5], atol(fields[2].c_str()), atol(fields[3].c_str()),
                         fields[6]};
  return true;
}

bool weir_is_xapian_spec(const std::string& source) {
  return source.rfind("xapian:", 0) == 0 || source.rfind("remote:", 0) == 0;
}

int weir_add_xapian_database(WeirIndex* index, const std::string& name, const std::string& source, long timeout_ms,
                             std::string* error) {
  if (name.empty() || weir_find_database(index, name.c_str()) != nullptr) {
    *error = "database name '" + name + "' is empty or given twice";
    return 0;
  }
  auto x = std::make_shared<WeirXapian>();
  x->name = name;
  x->timeout_ms = static_cast<unsigned>(timeout_ms);
  if (!parse_db_source(source, x.get(), error) || !open_first(x.get(), error)) return 0;
  WeirDatabase db = {name, where(x.get()), false, {}, {}, {}};
  db.engine = WeirEngine{x, xapian_search, xapian_fetch, xapian_describe};
  index->dbs.push_back(std::move(db));
  return 1;
}
