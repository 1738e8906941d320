// hostile_peer.cpp: the scripted loopback peer of the client's tests: one thread that accepts
// connections one after another and answers each request of each connection, built with the
// codec's server-side writers, for a bounded time and number of requests.
#include "tests/client/hostile_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "ir/cutil.h"
#include "ir/wmessage.h"
#include "ir/wprot.h"
#include "ir/zprot.h"

namespace {

// Bounds both directions: serve_connection sizes its two buffers as kRoom + HEADER_LENGTH and
// refuses a longer request, and the APDU writers get it as the space they may fill.
constexpr long kRoom = 30000;        // the most an answer holds, as the client's room
constexpr long kMaxRequests = 2000;  // over the peer's life: at most 60 MB of answers
// Checked between connections and between requests, so a receive already waiting can run a little
// past it.
constexpr auto kLifetime = std::chrono::seconds(60);

// recv may deliver fewer bytes than asked, so the loop goes on until n have arrived. A closed
// connection (0), an error or the receive timeout (-1) ends it with false, and what was read by
// then is of no use.
bool read_all(int fd, char* at, long n) {
  while (n > 0) {
    ssize_t k = recv(fd, at, static_cast<size_t>(n), 0);
    if (k <= 0) return false;
    at += k;
    n -= k;
  }
  return true;
}

// MSG_NOSIGNAL turns a send on a connection the client has closed into an error return; without it
// SIGPIPE would end the whole test program.
bool send_all(int fd, const char* at, long n) {
  while (n > 0) {
    ssize_t k = send(fd, at, static_cast<size_t>(n), MSG_NOSIGNAL);
    if (k <= 0) return false;
    at += k;
    n -= k;
  }
  return true;
}

// Frames the APDU written at reply + 25 and sends it; false when the connection is gone.
bool send_packet(int fd, char* reply, char* end) {
  // A null end means the writer produced no answer; it counts as a failure too, so
  // serve_connection drops the connection.
  if (end == nullptr) return false;
  // The APDU was written in place behind the space for the header, so one send covers both: with a
  // 25-byte header and end at reply + 125, length is 100 and 125 bytes go out.
  long length = end - (reply + HEADER_LENGTH);
  writeWAISPacketHeader(reply, static_cast<int32_t>(length), Z3950, "wais      ", NO_COMPRESSION, NO_ENCODING,
                        HEADER_VERSION);
  return send_all(fd, reply, HEADER_LENGTH + length);
}

char* write_init_answer(char* request, long length, char* apdu) {
  InitAPDU* init = nullptr;
  if (readInitAPDU(&init, request, request + length) == nullptr) return nullptr;
  WAISInitResponse* info = makeWAISInitResponse(CT_byte, -1, nullptr, nullptr, nullptr, nullptr);
  InitResponseAPDU* response =
      makeInitResponseAPDU(1, 1, 0, 0, 0, 0, kRoom, kRoom, nullptr, "hostile", "hostile", "1", init->ReferenceID, info);
  long room = kRoom;
  char* end = writeInitResponseAPDU(response, apdu, &room);
  freeInitResponseAPDU(response);
  freeWAISInitResponse(info);
  freeInitAPDU(init);
  return end;
}

// The id is the list index in decimal digits without a terminating zero: document 12 becomes the
// two bytes "12". write_retrieval_answer turns it back into the index.
any* id_of(size_t doc) {
  std::string id = std::to_string(doc);
  char* bytes = static_cast<char*>(fs_malloc(id.size()));
  memcpy(bytes, id.data(), id.size());
  return makeAny(static_cast<uint32_t>(id.size()), bytes);
}

// Takes over info and releases it whether or not the writer succeeded; callers must not touch it
// afterwards.
char* write_response(SearchAPDU* request, WAISSearchResponse* info, int32_t returned, char* apdu) {
  SearchResponseAPDU response = searchResponseAPDUOf(1, returned, returned, 0, -1, -1, request->ReferenceID, info);
  long room = kRoom;
  char* end = writeSearchResponseAPDU(&response, apdu, &room);
  freeWAISSearchResponse(info);
  return end;
}

// Every document, best first in list order.
char* write_search_answer(const hostile_peer* peer, SearchAPDU* request, char* apdu) {
  size_t n = peer->documents.size();
  auto** headers = static_cast<WAISDocumentHeader**>(fs_malloc((n + 1) * sizeof(WAISDocumentHeader*)));
  for (size_t i = 0; i < n; i++) {
    const peer_document& d = peer->documents[i];
    char** types = static_cast<char**>(fs_malloc(2 * sizeof(char*)));
    types[0] = s_strdup(const_cast<char*>(d.type.c_str()));
    // Scores fall by one per document (1000, 999, 998, ...), so a client sorting by score keeps
    // the order of the test's list.
    headers[i] =
        makeWAISDocumentHeader(id_of(i), 0, static_cast<int32_t>(1000 - i), -1, static_cast<int32_t>(d.length), -1,
                               types, nullptr, nullptr, s_strdup(const_cast<char*>(d.headline.c_str())), nullptr);
  }
  WAISSearchResponse* info =
      makeWAISSearchResponse(nullptr, n > 0 ? headers : nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // With no documents info was given null instead of the array, so the array still belongs to this
  // function.
  if (n == 0) fs_free(headers);
  return write_response(request, info, static_cast<int32_t>(n), apdu);
}

// Answers for the first document object of the query; a query without one, or without an id, gives
// null and so ends the connection.
char* write_retrieval_answer(hostile_peer* peer, SearchAPDU* request, char* apdu) {
  DocObj** objects = readWAISTextQuery(static_cast<const any*>(request->Query));
  if (objects == nullptr || objects[0] == nullptr || objects[0]->DocumentID == nullptr) {
    freeDocObjList(objects);
    return nullptr;
  }
  const any* id = objects[0]->DocumentID;
  // id points into objects, so the number and the range are copied out before the list is
  // released.
  size_t doc = static_cast<size_t>(atol(std::string(id->bytes, id->size).c_str()));
  long start = objects[0]->ChunkStart.Pos, end = objects[0]->ChunkEnd.Pos;
  freeDocObjList(objects);
  {
    // The range is recorded before the script runs and before the answer goes out, so a client
    // that has its answer finds the range in asked(). The lock is dropped before the script is
    // called, which lets a script call asked() itself without deadlock.
    std::lock_guard<std::mutex> g(peer->lock);
    peer->ranges.emplace_back(start, end);
  }
  // The piece is passed on as the script made it, without comparing its size to the range: 29000
  // bytes may answer a request for [0, 100).
  peer_piece piece = peer->script(doc, start, end);
  WAISDocumentText** texts = nullptr;
  if (!piece.no_text) {
    texts = static_cast<WAISDocumentText**>(fs_malloc(2 * sizeof(WAISDocumentText*)));
    char* bytes = static_cast<char*>(fs_malloc(piece.text.size()));
    memcpy(bytes, piece.text.data(), piece.text.size());
    texts[0] = makeWAISDocumentText(id_of(doc), 0, makeAny(static_cast<uint32_t>(piece.text.size()), bytes));
  }
  diagnosticRecord** diags = nullptr;
  if (piece.diagnostic) {
    diags = static_cast<diagnosticRecord**>(fs_malloc(2 * sizeof(diagnosticRecord*)));
    diags[0] = makeDiag(0, "RG", s_strdup(const_cast<char*>("the end of the document")));
  }
  WAISSearchResponse* info = makeWAISSearchResponse(nullptr, nullptr, nullptr, nullptr, texts, nullptr, nullptr, diags);
  return write_response(request, info, 0, apdu);
}

// The third byte of the APDU tells an init from the rest, hence the length check first. Anything
// else must parse as a search, where query type "1" is a retrieval and other types are searches.
// Query is an untyped pointer, so each branch releases it with the function for its real type
// before the APDU goes.
char* write_answer(hostile_peer* peer, char* request, long length, char* apdu) {
  if (length < 3) return nullptr;
  if (static_cast<unsigned char>(request[2]) == initAPDU) return write_init_answer(request, length, apdu);
  SearchAPDU* search = nullptr;
  if (readSearchAPDU(&search, request, request + length) == nullptr) return nullptr;
  char* end = nullptr;
  if (search->QueryType != nullptr && strcmp(search->QueryType, "1") == 0) {
    end = write_retrieval_answer(peer, search, apdu);
    freeAny(static_cast<any*>(search->Query));
  } else {
    end = write_search_answer(peer, search, apdu);
    freeWAISSearch(static_cast<WAISSearch*>(search->Query));
  }
  freeSearchAPDU(search);
  return end;
}

// Answers the requests of one connection while the peer's time and request count last.
void serve_connection(hostile_peer* peer, int fd, std::chrono::steady_clock::time_point until, long* served) {
  // The timeouts also limit how long stop_hostile_peer waits: stopping is looked at between
  // requests, not while a receive from an idle client blocks.
  timeval timeout = {5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  std::vector<char> request(kRoom + HEADER_LENGTH), reply(kRoom + HEADER_LENGTH);
  for (; *served < kMaxRequests && !peer->stopping && std::chrono::steady_clock::now() < until; ++*served) {
    if (!read_all(fd, request.data(), HEADER_LENGTH)) return;
    // The header's first ten bytes hold the APDU length in decimal; the string supplies the
    // terminator atol needs. Text that is no number gives 0 and is refused, and the upper bound
    // keeps the read inside the buffer.
    long length = atol(std::string(request.data(), 10).c_str());
    if (length <= 0 || length > kRoom || !read_all(fd, request.data() + HEADER_LENGTH, length)) return;
    char* end = write_answer(peer, request.data() + HEADER_LENGTH, length, reply.data() + HEADER_LENGTH);
    if (!send_packet(fd, reply.data(), end)) return;
  }
}

// Serves one connection at a time; further clients wait in the listen queue. served runs on across
// connections, so reconnecting does not renew the request allowance.
void serve(hostile_peer* peer) {
  auto until = std::chrono::steady_clock::now() + kLifetime;
  long served = 0;
  while (!peer->stopping && std::chrono::steady_clock::now() < until) {
    pollfd p = {peer->listen_fd, POLLIN, 0};
    // The 50 ms wait lets the loop notice stopping; a bare accept could block for good when no
    // client comes.
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept(peer->listen_fd, nullptr, nullptr);
    if (fd < 0) continue;
    serve_connection(peer, fd, until, &served);
    close(fd);
  }
}

}  // namespace

std::vector<std::pair<long, long>> hostile_peer::asked() {
  std::lock_guard<std::mutex> g(lock);
  return ranges;
}

// The documents and the script are set before the thread starts and are read there without the
// lock, so they must stay unchanged until stop_hostile_peer returns.
bool start_hostile_peer(hostile_peer* peer, std::vector<peer_document> documents, peer_script script) {
  peer->documents = std::move(documents);
  peer->script = std::move(script);
  peer->listen_fd = socket(AF_INET, SOCK_STREAM, 0);
  if (peer->listen_fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port was left 0, so bind picks a free one and getsockname reads it back. Listening begins
  // before the thread starts, so a client can connect as soon as this function returns.
  if (bind(peer->listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(peer->listen_fd, 8) != 0 ||
      getsockname(peer->listen_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(peer->listen_fd);
    peer->listen_fd = -1;
    return false;
  }
  peer->port = ntohs(address.sin_port);
  peer->thread = std::thread(serve, peer);
  return true;
}

// Joins before closing, because the thread still polls listen_fd. Works as well on a peer that
// never started or is already stopped. stopping stays set, so the same object cannot serve again.
void stop_hostile_peer(hostile_peer* peer) {
  peer->stopping = true;
  if (peer->thread.joinable()) peer->thread.join();
  if (peer->listen_fd >= 0) close(peer->listen_fd);
  peer->listen_fd = -1;
}
