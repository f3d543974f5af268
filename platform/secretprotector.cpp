/*
 * Turns a password into text for the settings and back, using libsodium's secret box. Protect gets
 * its key through ReadOrMakeKey, which makes the key file on first use; Reveal only reads the key,
 * since a new one could open nothing stored earlier. Both need SodiumReady first and hold the key
 * in a KeyBuffer. The sealed bytes are the nonce, then the authentication tag and ciphertext, so
 * Reveal finds each part by its fixed size.
 */
#include "platform/secretprotector.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

// Wipes the key when it goes out of scope, whatever way the function leaves.
struct KeyBuffer
{
    unsigned char bytes[kKeySize];
    ~KeyBuffer() { sodium_memzero(bytes, sizeof bytes); }
};

bool SodiumReady()
{
    // sodium_init gives 0 the first time and 1 when already done, so only a negative result is a
    // failure. The static runs it once, even with several threads, and remembers a failure too.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Creates every missing folder of the path; the last one only its owner may enter.
bool MakeFolders(const std::string &folder)
{
    // The search starts at 1 to skip the root slash: "/home/a/.config" gives "/home", "/home/a"
    // and then, with no slash left, the whole path.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        const bool last = slash == std::string::npos;
        if (mkdir(part.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST)
            return false;
        if (last)
            break;
    }
    // EEXIST also comes back when the name belongs to a plain file, so the end result is checked
    // to be a folder.
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadExactly(int fd, unsigned char *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    // A longer file is not a key this program made.
    unsigned char extra = 0;
    return read(fd, &extra, 1) == 0;
}

bool WriteExactly(int fd, const unsigned char *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = write(fd, buffer + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace

SecretProtector::SecretProtector() : SecretProtector(DefaultKeyPath()) {}

SecretProtector::SecretProtector(std::string keyPath) : m_keyPath(std::move(keyPath)) {}

std::string SecretProtector::DefaultKeyPath()
{
    // A relative value is passed over: the key's place would then depend on the working directory.
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/tavrick/secret.key";
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config/tavrick/secret.key";
    return {};
}

bool SecretProtector::IsProtected(std::string_view stored)
{
    return stored.substr(0, kPrefix.size()) == kPrefix;
}

bool SecretProtector::ReadKey(unsigned char *key, bool *missing) const
{
    if (missing)
        *missing = false;
    if (m_keyPath.empty())
        return false;
    const int fd = open(m_keyPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only ENOENT counts as missing. Any other error, such as EACCES, keeps ReadOrMakeKey from
        // making a new key.
        if (missing)
            *missing = errno == ENOENT;
        return false;
    }
    const bool read = ReadExactly(fd, key, kKeySize);
    close(fd);
    return read;
}

bool SecretProtector::ReadOrMakeKey(unsigned char *key) const
{
    // A key file that is there but unreadable or damaged is left alone: replacing it would
    // lose every password protected with it.
    bool missing = false;
    if (ReadKey(key, &missing))
        return true;
    if (!missing)
        return false;
    // The path must name a folder below the root; a slash at 0 would leave an empty folder name
    // for MakeFolders.
    const auto slash = m_keyPath.rfind('/');
    if (slash == std::string::npos || slash == 0 || !MakeFolders(m_keyPath.substr(0, slash)))
        return false;

    // The key is written whole under a temporary name and then linked to its own name, which
    // fails when another process was quicker; both then use the key that is there.
    std::string temporary = m_keyPath + ".XXXXXX";
    // mkstemp fills in the X's in place. The file lies in the key's own folder because a hard link
    // cannot cross file systems.
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    randombytes_buf(key, kKeySize);
    bool written = fchmod(fd, 0600) == 0 && WriteExactly(fd, key, kKeySize) && fsync(fd) == 0;
    // The close stands first in the condition so that it runs even when writing failed.
    written = close(fd) == 0 && written;
    const bool linked = written && link(temporary.c_str(), m_keyPath.c_str()) == 0;
    unlink(temporary.c_str());
    if (linked)
        return true;
    // The unsaved key must not be used, as nothing could open its values later. If the link failed
    // for some reason other than a quicker process, this read fails too.
    sodium_memzero(key, kKeySize);
    return ReadKey(key, nullptr);
}

bool SecretProtector::Protect(std::string_view plain, std::string &stored) const
{
    stored.clear();
    KeyBuffer key;
    if (!SodiumReady() || !ReadOrMakeKey(key.bytes))
        return false;
    // With a 24-byte nonce and a 16-byte tag, an 8-character password makes 48 bytes, which become
    // 64 base64 characters.
    std::vector<unsigned char> sealed(kNonceSize + crypto_secretbox_MACBYTES + plain.size());
    // Each call needs a new nonce, as repeating one under the same key breaks the cipher. The same
    // password therefore gives a different text every time.
    randombytes_buf(sealed.data(), kNonceSize);
    crypto_secretbox_easy(sealed.data() + kNonceSize,
                          reinterpret_cast<const unsigned char *>(plain.data()), plain.size(),
                          sealed.data(), key.bytes);
    std::string text(sodium_base64_encoded_len(sealed.size(), kBase64), '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), kBase64);
    text.resize(text.size() - 1); // the terminating NUL
    stored = std::string(kPrefix) + text;
    return true;
}

bool SecretProtector::Reveal(std::string_view stored, std::string &plain) const
{
    plain.clear();
    if (!IsProtected(stored)) {
        plain = stored;
        return true;
    }
    const std::string_view text = stored.substr(kPrefix.size());
    // Base64 decodes to fewer bytes than it has characters, so the text's length is room enough.
    std::vector<unsigned char> sealed(text.size());
    std::size_t sealedSize = 0;
    // Nothing after the prefix is no sealed value (and no buffer to decode into).
    if (text.empty() || !SodiumReady() ||
        sodium_base642bin(sealed.data(), sealed.size(), text.data(), text.size(), nullptr,
                          &sealedSize, nullptr, kBase64) != 0 ||
        sealedSize < kNonceSize + crypto_secretbox_MACBYTES)
        return false;
    KeyBuffer key;
    if (!ReadKey(key.bytes, nullptr))
        return false;
    // The size check above keeps this subtraction from wrapping. An empty password is sealed as
    // exactly 40 bytes and opens to an empty string.
    std::string opened(sealedSize - kNonceSize - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified before anything is decrypted, so a wrong key or an altered value fails
    // here and leaves the output empty.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(opened.data()),
                                   sealed.data() + kNonceSize, sealedSize - kNonceSize,
                                   sealed.data(), key.bytes) != 0)
        return false;
    plain = std::move(opened);
    return true;
}
