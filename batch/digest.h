// SHA-256 of files and of the lines a part file holds, and the keyed digest (HMAC-SHA-256)
// that an organiser's key adds, from libcrypto. Hex digests are lower-case, 64 digits.
//
// The plain digest catches accidents (a part cut short, a line edited or lost in a copy); it
// does not stop a tamperer, who can compute it again. The keyed digest does, as long as the
// key stays secret: it is read from a file, kept in this process only and never written.
#pragma once

#include <memory>
#include <string>

namespace Batch {

// SHA-256 of a file's bytes. False with the file named and the system's reason in *error.
bool Sha256_File(const std::string& path, std::string* hex, std::string* error);

// SHA-256 of a text.
std::string Sha256_Text(const std::string& text);

// A running SHA-256 of the bytes added and, when a key is given, their HMAC-SHA-256.
class Row_Digest {
public:
    explicit Row_Digest(const std::string& key = "");
    ~Row_Digest();
    Row_Digest(const Row_Digest&) = delete;
    Row_Digest& operator=(const Row_Digest&) = delete;

    void Add(const std::string& bytes);
    bool Keyed() const;
    // Both end the digest: call once, after the last Add.
    std::string Sha256_Hex();
    std::string Hmac_Hex();  // "" when there is no key

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether two hex digests are equal, in a time that does not depend on where they differ.
bool Same_Digest(const std::string& a, const std::string& b);

// Whether the text is a digest as written here: 64 lower-case hex digits.
bool Is_Sha256_Hex(const std::string& text);

// Reads a key file (--key): its bytes exactly, a final newline included. An empty key, a file
// that is no regular file or one over 64 KiB is refused (false, *error names the file); a key
// file that others than its owner may read gives a warning in *warning (the key is used).
bool Read_Key_File(const std::string& path, std::string* key, std::string* warning,
                   std::string* error);
// Read_Key_File with its warning printed on stderr.
bool Load_Key(const std::string& path, std::string* key, std::string* error);
// Overwrites the key's bytes and empties it, once a digest holds it.
void Forget_Key(std::string* key);

}  // namespace Batch
