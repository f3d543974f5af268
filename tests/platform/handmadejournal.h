#pragma once

// Journals of a patched file made by hand from their layout (platform/patchjournal.cpp), in the
// three forms a reader takes: the first (no size before, no check sums), the second (a check
// sum of each range held before) and the current one (a check sum per page the range held).
// For the tests that play journals of older forms, damaged ones and made-up ones.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace handmade {

enum class Form { First, Second, Pages };

struct Patch
{
    std::uint64_t offset = 0;
    std::string bytes;
};

inline std::uint64_t Fnv(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

inline void Put(std::string &out, std::uint64_t value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// The journal's last eight bytes summed again over what comes before them, as anyone can.
inline void Resum(std::string &journal)
{
    if (journal.size() < 8)
        return;
    journal.resize(journal.size() - 8);
    Put(journal, Fnv(journal));
}

// The journal of the patches, bringing the file from `before` to the size given. Its check
// sums are those of `before`, cut to the ranges (a range past it sums no bytes).
inline std::string Journal(Form form, std::uint64_t device, std::uint64_t inode,
                           std::string_view before, std::uint64_t size,
                           const std::vector<Patch> &patches)
{
    constexpr std::uint64_t kPage = 4096;
    std::string journal = form == Form::First    ? "TAVPATCH"
                          : form == Form::Second ? "TAVPATC2"
                                                 : "TAVPATC3";
    Put(journal, device);
    Put(journal, inode);
    if (form != Form::First)
        Put(journal, before.size());
    Put(journal, size);
    Put(journal, patches.size());
    for (const Patch &patch : patches) {
        Put(journal, patch.offset);
        Put(journal, patch.bytes.size());
        const std::uint64_t from = std::min<std::uint64_t>(patch.offset, before.size());
        const std::uint64_t room = ~0ull - patch.offset;
        const std::uint64_t end = std::min<std::uint64_t>(
            patch.bytes.size() > room ? ~0ull : patch.offset + patch.bytes.size(), before.size());
        if (form == Form::Second)
            Put(journal, Fnv(before.substr(from, end - from)));
        for (std::uint64_t at = from; form == Form::Pages && at < end;) {
            const std::uint64_t next = std::min((at / kPage + 1) * kPage, end);
            Put(journal, Fnv(before.substr(at, next - at)));
            at = next;
        }
        journal += patch.bytes;
    }
    Put(journal, Fnv(journal));
    return journal;
}

} // namespace handmade
