// hostile_peer.h: a scripted WAIS peer on loopback for the client's tests, for the faults no
// honest server shows: it answers every init, lists the documents a test gives it (any headline,
// any declared length) for every search, and answers each retrieval with whatever the test's
// script returns for the byte range asked: more than asked, or pieces without end.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct peer_document {
  std::string headline;
  long length;       // the DocumentLength its header declares (0: unknown)
  std::string type;  // its one type
};

// One retrieval answer: the text it carries (`no_text`: none at all), with a diagnostic besides
// when `diagnostic` is set (the end of the document).
struct peer_piece {
  std::string text;
  bool diagnostic = false;
  bool no_text = false;
};

// The answer to a retrieval of bytes [start, end) of document `doc` (its index in the list);
// called on the peer's thread.
using peer_script = std::function<peer_piece(size_t doc, long start, long end)>;

struct hostile_peer {
  int port = 0;
  int listen_fd = -1;
  std::vector<peer_document> documents;
  peer_script script;
  std::atomic<bool> stopping{false};
  std::thread thread;
  std::mutex lock;
  std::vector<std::pair<long, long>> ranges;  // every byte range asked, in order (under `lock`)

  std::vector<std::pair<long, long>> asked();  // a copy of `ranges`
};

// Starts the peer on 127.0.0.1 and a free port; false when it cannot listen.
bool start_hostile_peer(hostile_peer* peer, std::vector<peer_document> documents, peer_script script);
// Stops the peer's thread and closes its socket. The peer also stops by itself after a minute or
// 2000 requests, whichever comes first.
void stop_hostile_peer(hostile_peer* peer);
