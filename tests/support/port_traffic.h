// What the kernel still holds of the TCP traffic to a port on this machine's
// network namespace, read from /proc/net/tcp and /proc/net/tcp6.
#pragma once

#include <cstdint>

// True when no connection to `port` has bytes its peer has not acknowledged,
// so that every byte sent has reached the side that serves the port.
bool AllBytesToPortArrived(uint16_t port);
// True when no connection accepted on `port` has bytes its server has not read.
bool AllBytesAtPortRead(uint16_t port);
// True when a connection to `port` holds bytes from its server that the
// client has not read yet: what the server sent has arrived.
bool BytesFromPortUnread(uint16_t port);
