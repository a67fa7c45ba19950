// For the peer check's tests: a program that connects to the Unix socket named by its one argument and
// stays until the other end closes it.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "foundation/files/unix_socket_address.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0 || foundation::connectUnixSocket(socket, argv[1]) != 0) return 1;
  char byte = 0;
  while (::read(socket, &byte, 1) > 0) {
  }
  return 0;
}
