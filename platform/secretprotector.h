#pragma once

#include <string>
#include <string_view>

// Keeps the passwords of the settings store unreadable to anyone but the user who saved them.
// A protected value is "enc1:" followed by the base64 of a fresh nonce and the secret-box
// ciphertext of the password, under a key of the user's own: 32 random bytes in a file that
// only the user may read (mode 0600), made on first use. A value without the prefix is a
// password stored before protection existed; it is taken as it stands.
//
// Neither the key nor a password is ever written to a log or shown.
class SecretProtector
{
public:
    static constexpr std::string_view kPrefix = "enc1:";

    // The user's own key file (DefaultKeyPath).
    SecretProtector();
    explicit SecretProtector(std::string keyPath);

    // "$XDG_CONFIG_HOME/tavrick/secret.key", or under "$HOME/.config" when the first is not
    // set; empty when neither is.
    static std::string DefaultKeyPath();
    static bool IsProtected(std::string_view stored);

    // False when no key could be read or made; the caller must then not store the password.
    bool Protect(std::string_view plain, std::string &stored) const;
    // The password of a stored value. False for a protected value that does not open with the
    // user's key (another user's, or damaged); the output is then empty.
    bool Reveal(std::string_view stored, std::string &plain) const;


private:
    // False when there is no key to read; `missing` says whether the file is simply absent.
    bool ReadKey(unsigned char *key, bool *missing) const;
    bool ReadOrMakeKey(unsigned char *key) const;

    std::string m_keyPath;
};
