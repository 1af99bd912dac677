/* SPDX-License-Identifier: GPL-3.0-or-later */
#include "SequentialClient.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/un.h>

/* Largest structure accepted in either direction; it sizes both stack buffers below, so a longer
   `length` is refused before any socket is opened. */
enum { kMaxStructure = 4096 };

static const char kClassPrefix[] = "Trelvane-";

/* Loops because send may take only part of the bytes; MSG_NOSIGNAL makes a closed peer give an
   error instead of SIGPIPE, and an error or a zero-byte send returns -1. */
static int WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = data;
  while (size > 0) {
    ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent <= 0) return -1;
    bytes += sent;
    size -= (size_t)sent;
  }
  return 0;
}

/* Reads exactly `size` bytes; end of stream (read returns 0) before then counts as failure, like
   an error. */
static int ReadAll(int fd, void* data, size_t size) {
  char* bytes = data;
  while (size > 0) {
    ssize_t got = read(fd, bytes, size);
    if (got <= 0) return -1;
    bytes += got;
    size -= (size_t)got;
  }
  return 0;
}

/* The unit number of a registry entry of the driver class, or -1. */
static long UnitOf(const char* name) {
  /* The prefix length leaves out the terminating NUL. For example, "Trelvane-12" gives 12, while
     "Trelvane-" and "Trelvane-1a" give -1. Refusing to go on once unit passes 100000000 keeps unit
     * 10 + 9 within 1000000009, so it never overflows. */
  size_t prefix = sizeof(kClassPrefix) - 1;
  if (strncmp(name, kClassPrefix, prefix) != 0 || name[prefix] == '\0') return -1;
  long unit = 0;
  for (const char* p = name + prefix; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || unit > 100000000L) return -1;
    unit = unit * 10 + (*p - '0');
  }
  return unit;
}

/* The socket path of the last service of the class, in `path`; -1 when there is none. */
static int FindService(const char* registry, char* path, size_t room) {
  DIR* folder = opendir(registry);
  if (folder == NULL) return -1;
  /* The highest unit wins whatever order readdir returns, so "Trelvane-3" beats "Trelvane-1"; a
     name too long for bestName is passed over. */
  long best = -1;
  char bestName[256] = "";
  struct dirent* entry;
  while ((entry = readdir(folder)) != NULL) {
    long unit = UnitOf(entry->d_name);
    if (unit > best && strlen(entry->d_name) < sizeof(bestName)) {
      best = unit;
      strcpy(bestName, entry->d_name);
    }
  }
  closedir(folder);
  if (best < 0) return -1;
  /* Fails when snprintf would truncate, so a path too long for sun_path is never connected to. */
  int written = snprintf(path, room, "%s/%s", registry, bestName);
  return written > 0 && (size_t)written < room ? 0 : -1;
}

int SequentialClientRequest(const char* registry, uint32_t selector, void* buffer, uint32_t length,
                            uint32_t* returned) {
  struct sockaddr_un address;
  memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  if (length > kMaxStructure ||
      FindService(registry, address.sun_path, sizeof(address.sun_path)) != 0) {
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int result = -1;
  /* Every failure jumps to done, which closes fd and returns result still at -1. */
  if (connect(fd, (struct sockaddr*)&address, sizeof(address)) != 0) goto done;

  /* Open: magic, version, type; the status. */
  uint32_t open[3] = {0x564C5254u, 1u, 0u};
  int32_t openStatus = -1;
  if (WriteAll(fd, open, sizeof(open)) != 0 || ReadAll(fd, &openStatus, 4) != 0 ||
      openStatus != 0) {
    goto done;
  }

  /* Structure call: call 1, selector, in_size, out_capacity, the bytes; status, out_size,
   * the bytes. */
  uint32_t call[4] = {1u, selector, length, length};
  /* The 16-byte header and the payload go out in one WriteAll. */
  unsigned char in[16 + kMaxStructure];
  memcpy(in, call, sizeof(call));
  memcpy(in + sizeof(call), buffer, length);
  int32_t reply[2];
  /* An out_size above the room offered is rejected before reading, so `out` cannot overflow. */
  if (WriteAll(fd, in, sizeof(call) + length) != 0 || ReadAll(fd, reply, sizeof(reply)) != 0 ||
      (uint32_t)reply[1] > length) {
    goto done;
  }
  unsigned char out[kMaxStructure];
  /* The answer bytes are drained even when the status is nonzero, so the method-1 reply is read
     from the right place in the stream. */
  if (ReadAll(fd, out, (uint32_t)reply[1]) != 0) goto done;

  /* Method 1: call 2, selector 1, no values in or out; status and count. */
  uint32_t method[4] = {2u, 1u, 0u, 0u};
  uint32_t methodReply[2];
  if (WriteAll(fd, method, sizeof(method)) != 0 ||
      ReadAll(fd, methodReply, sizeof(methodReply)) != 0) {
    goto done;
  }
  /* `buffer` is written only when the structure call's status is 0. */
  if (reply[0] == 0) {
    memcpy(buffer, out, (uint32_t)reply[1]);
    *returned = (uint32_t)reply[1];
    result = 0;
  }
done:
  close(fd);
  return result;
}
