// xapian.h: weir's databases kept by Xapian: the layout of an index (what weir-index stores
// with every document and weir reads back) and adding a `xapian:INDEXDIR` or
// `remote:HOST:PORT[,HOST:PORT...]` database to weir.
#pragma once

#include <string>

#include "tools/weir/weir.h"

// The value slots weir-index fills in every document.
enum WeirValue {
  VALUE_NAME = 0,   // the file's path below the directory it was indexed from
  VALUE_TYPE,       // TEXT, WSRC, GIF, JPEG, BMP or BINARY
  VALUE_SIZE,       // bytes, decimal
  VALUE_LINES,      // lines of a text, decimal
  VALUE_DATE,       // yyyymmdd
  VALUE_HEADLINE,
  VALUE_STAMP,      // "MTIME SIZE TEXT?": an unchanged stamp means an unchanged file
  VALUE_PATH,       // the file's absolute path
  VALUE_STORED,     // "1" when the document's data holds its whole content
};

// Metadata of an index: WEIR_INDEX_KEY is "1" in every index weir-index made; WEIR_STEM_KEY
// names the stemming language ("none" for none).
constexpr const char* WEIR_INDEX_KEY = "weir.index";
constexpr const char* WEIR_STEM_KEY = "weir.stem";
constexpr const char* WEIR_DEFAULT_STEM = "english";

// The term that names a file's document (its absolute path) in an index.
std::string weir_unique_term(const std::string& path);

// True when a --db value names a Xapian database (xapian:... or remote:...).
bool weir_is_xapian_spec(const std::string& spec);
// Opens that database and adds it to the index as `name`; a remote shard answers within
// timeout_ms or counts as gone. 0 with a message in `error` when it cannot be opened, is not
// an index of weir-index, or a shard cannot be reached.
int weir_add_xapian_database(WeirIndex* index, const std::string& name, const std::string& spec, long timeout_ms,
                             std::string* error);
