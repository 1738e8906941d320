// sockets.h: the TCP connection to a WAIS server: opening it from a host text and a port,
// with the connect retries of a socket that would block, closing it again, and sending a
// whole message on a stream socket (for the client and for weir alike).
#pragma once

// Opens a stream connection to host_name (dotted-decimal text or a host name) on the low 16
// bits of port. Returns the connected socket, or 0 on any failure after reporting it with
// perror ("Connect to socket did not work (2)" last).
long connect_to_server(char* host_name, long port);

// The same with the socket through fd; 1 when connected, 0 when not. A failed attempt closes
// its socket and leaves 0 in *fd.
unsigned long fd_connect_to_server(char* host_name, long port, long* fd);

// Closes a connection; -1 (a local source) is left alone and gives -1. Otherwise the result of
// close.
long close_connection(long connection);

// Milliseconds of the monotonic clock, the time base of send_all's deadline.
long long monotonic_ms();

// Sends all `size` bytes on the stream socket fd, completing a short send with further sends.
// The peer's having gone is a failed send, not a signal that ends the program. With
// deadline_ms >= 0 (a monotonic_ms time) the whole message must have gone by then: true when
// it did; false when the connection fails or, with errno ETIMEDOUT, when the peer takes too
// long. A deadline of -1 waits as long as the socket's own send time-out does.
bool send_all(int fd, const char* data, long size, long long deadline_ms = -1);
