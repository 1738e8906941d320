// sockets.h: the TCP connection to a WAIS server: opening it from a host text and a port,
// with the connect retries of a socket that would block, and closing it again.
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
