// Encrypted TopSpeed files: the key derived from the owner, the 64-byte block decryption, and
// the test that tells an encrypted header from other bytes without the owner.
#include <set>

#include "catalogue/tps/tps_internal.h"

namespace catalogue::tps::internal {
namespace {

constexpr std::size_t kCipherBlock = 64;

void StoreLe32(char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

}  // namespace

CipherKey DeriveKey(std::string_view owner_bytes) {
    std::string owner(owner_bytes);
    owner += '\0';
    std::string mixed(kCipherBlock, '\0');
    for (std::size_t i = 0; i < kCipherBlock; ++i) {
        const auto letter = static_cast<std::uint8_t>(owner[(i + 1) % owner.size()]);
        mixed[(17 * i) % kCipherBlock] = static_cast<char>((i + letter) & 0xFFu);
    }
    CipherKey key;
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = Le32(mixed, 4 * i);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < key.size(); ++i) {
            const std::uint32_t a = key[i];
            const std::size_t j = a % key.size();
            const std::uint32_t b = key[j];
            key[j] = a + (a & b);
            key[i] = a + (a | b);
        }
    }
    return key;
}

void DecryptBlock(const CipherKey& key, char* block) {
    const std::string_view bytes(block, kCipherBlock);
    std::array<std::uint32_t, 16> words;
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = Le32(bytes, 4 * i);
    for (std::size_t i = words.size(); i-- > 0;) {
        const std::uint32_t k = key[i];
        const std::size_t j = k % words.size();
        const std::uint32_t x = words[i] - k;
        const std::uint32_t y = words[j] - k;
        words[i] = (x & k) | (y & ~k);
        words[j] = (y & k) | (x & ~k);
    }
    for (std::size_t i = 0; i < words.size(); ++i) StoreLe32(block + 4 * i, words[i]);
}

bool DecryptFile(std::string& file, std::string_view owner_bytes) {
    if (file.size() < kHeaderSize) return false;
    const CipherKey key = DeriveKey(owner_bytes);
    for (std::size_t at = 0; at < kHeaderSize; at += kCipherBlock) DecryptBlock(key, &file[at]);
    const platform::Result<FileHeader> header = ReadHeader(file, {});
    if (!header.ok()) return false;
    // Blocks may overlap; each 256-byte unit must be decrypted once only.
    std::vector<bool> done(file.size() / kPageUnit, false);
    for (const Block& block : header->blocks) {
        for (std::uint64_t unit = block.begin; unit < block.end; unit += kPageUnit) {
            const auto index = static_cast<std::size_t>(unit / kPageUnit);
            if (done[index]) continue;
            done[index] = true;
            for (std::size_t at = 0; at < kPageUnit; at += kCipherBlock) {
                DecryptBlock(key, &file[static_cast<std::size_t>(unit) + at]);
            }
        }
    }
    return true;
}

// An encrypted header has no readable mark, but the cipher works on 64-byte blocks word by
// word, so the seven blocks of the block table (small page numbers with zero high bytes)
// encrypt to blocks that agree in most byte positions. Random bytes agree in about one in
// 256; zero-filled, text and program files are kept out by the mix of byte values the
// cipher produces.
bool LooksEncrypted(std::string_view first_bytes) {
    if (first_bytes.size() < kHeaderSize) return false;
    const std::string_view table = first_bytes.substr(kCipherBlock, kHeaderSize - kCipherBlock);
    std::size_t agreeing = 0;
    for (std::size_t at = kCipherBlock; at < table.size(); ++at) {
        if (table[at] == table[at - kCipherBlock]) ++agreeing;
    }
    std::size_t zeros = 0;
    std::size_t high = 0;
    std::set<char> distinct;
    for (const char byte : table) {
        if (byte == '\0') ++zeros;
        if ((static_cast<unsigned char>(byte) & 0x80u) != 0) ++high;
        distinct.insert(byte);
    }
    return agreeing >= 128 && zeros <= 16 && distinct.size() >= 32 && high >= 64;
}

}  // namespace catalogue::tps::internal
