#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The files of a set (a racer's file each, a long race's set 28 to 67 MB), each made on a thread
// beside this one while this thread writes the ones made before it: make(index, bytes) puts the
// file of that index in the text given, from nothing but what the set took of the race while
// the race data was held; write(index, bytes) writes it on this thread, in order, and a write
// that fails ends the set. laps: how many laps the files list in all; files of a few laps each
// are made on this thread, as handing one over would cost about what making it costs. True
// once every file is written. A make that fails (out of memory) ends the set too, and is
// thrown here.
bool WriteFilesMadeAhead(std::size_t count, std::size_t laps,
                         const std::function<void(std::size_t index, std::string &bytes)> &make,
                         const std::function<bool(std::size_t index, const std::string &bytes)> &write);
