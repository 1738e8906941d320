// xapian.h: weir's databases kept by Xapian: the layout of an index (what weir-index stores
// with every document and weir reads back) and adding a `xapian:INDEXDIR` or
// `remote:HOST:PORT[,HOST:PORT...]` database to weir.
#pragma once

#include <string>

#include "tools/weir/weir.h"

// The value slots weir-index fills in every document.
enum WeirValue {
  VALUE_HEADER = 0,  // what a search answer's header shows of it (weir_header_value)
  VALUE_STAMP,       // "MTIME SIZE [text]": an unchanged stamp means an unchanged file
  VALUE_PATH,        // the file's absolute path
  VALUE_STORED,      // "1" when the document's data holds its whole content
};

// What a document's header shows, kept in one value so that an answer from shards carries it:
// there the header value is the match's collapse key (unique, as it holds the path), which
// Xapian sends with the match, where reading each document would cost a round trip.
struct WeirIndexedHeader {
  std::string name;  // the file's path below the directory it was indexed from
  std::string type, date, headline;
  long size;
  long lines;        // of a text; 0 otherwise
  std::string path;  // absolute
};
std::string weir_header_value(const WeirIndexedHeader& header);
// False when the value is not one (an index of another program).
bool weir_header_of(const std::string& value, WeirIndexedHeader* header);

// Metadata of an index: WEIR_INDEX_KEY is "1" in every index weir-index made; WEIR_STEM_KEY
// names the stemming language ("none" for none).
constexpr const char* WEIR_INDEX_KEY = "weir.index";
constexpr const char* WEIR_STEM_KEY = "weir.stem";
constexpr const char* WEIR_DEFAULT_STEM = "english";

// The term that names a file's document (its absolute path) in an index.
std::string weir_unique_term(const std::string& path);

// True when a --db value names a Xapian database (xapian:... or remote:...).
bool weir_is_xapian_spec(const std::string& source);
// Opens that database and adds it to the index as `name`; a remote shard answers within
// timeout_ms or counts as gone. 0 with a message in `error` when it cannot be opened, is not
// an index of weir-index, or a shard cannot be reached.
int weir_add_xapian_database(WeirIndex* index, const std::string& name, const std::string& source, long timeout_ms,
                             std::string* error);
