#pragma once

#include "platform/ftpclient.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text of a folder listing as FTP servers send it, in the Unix "ls -l" form or the DOS
// form ("03-02-24  10:15AM  <DIR>  name"), read into typed entries.
//
// A name the server lists is only ever used as a plain name inside the folder listed: one that
// could name something elsewhere ("/", "\" or ".." inside it), that holds a control character
// (CR, LF and NUL could end an FTP command; BEL, BS, FF, DEL and the others would reach the
// screen and the files this program writes), or that no file system holds (longer than
// kMaxFtpNameLength bytes) is left out, and so is a line that cannot be read (with the entry
// before it, whose name it ends); they are collected for the operator to be told.
// "." and ".." are left out without a word.

inline constexpr std::size_t kMaxFtpNameLength = 255;

// True when the name can only name an entry of the folder it is used in.
bool IsPlainFtpName(std::string_view name);
// A byte below 0x20 or DEL (0x7F).
bool HoldsControlCharacter(std::string_view text);

struct FtpListing
{
    std::vector<FtpEntry> entries;
    std::vector<std::string> leftOut;
};

FtpListing ParseFtpListing(std::string_view text);

// The names left out, for a box: control characters shown as <CR>, <LF> and the like, long
// names cut, at most `shown` names and the count of the others.
std::string LeftOutNamesText(const std::vector<std::string> &names, std::size_t shown = 10);
