#include "WordTable.h"

#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

using HAL::WordTable;

namespace {

// Words handed to the table need readable slack after them, as the corpus buffer gives.
std::string_view padded(std::vector<std::string>& keep, const std::string& word) {
    keep.push_back(word + std::string(WordTable::kReadSlack, ' '));
    return std::string_view(keep.back().data(), word.size());
}

}  // namespace

TEST(WordTable, CountsLikeAnOrderedMapThroughGrowth) {
    std::mt19937 rng(3);
    std::map<std::string, long> expected;
    WordTable table;
    std::vector<std::string> keep;
    keep.reserve(300000);
    std::vector<std::string_view> batch;
    for (int i = 0; i < 200000; ++i) {
        // Short words, words that share a 16-byte head, and bytes above 127.
        std::string word;
        switch (rng() % 3) {
        case 0: word = std::to_string(rng() % 5000); break;
        case 1: word = "0123456789abcdef" + std::to_string(rng() % 3000); break;
        default: word = std::string(1, static_cast<char>(0x80 + rng() % 100)) + std::to_string(rng() % 50); break;
        }
        ++expected[word];
        batch.push_back(padded(keep, word));
        if (batch.size() == 100 || rng() % 7 == 0) {
            table.addAll(batch.data(), batch.size());
            batch.clear();
        }
    }
    table.addAll(batch.data(), batch.size());

    ASSERT_EQ(table.size(), expected.size());
    std::vector<WordTable::Entry*> sorted = table.sortedEntries();
    auto it = expected.begin();
    for (const WordTable::Entry* entry : sorted) {
        ASSERT_EQ(std::string(entry->word), it->first);
        EXPECT_EQ(entry->count, it->second);
        ++it;
    }
}

TEST(WordTable, FindsOnlyWholeWords) {
    WordTable table;
    std::vector<std::string> keep;
    keep.reserve(16);
    const std::string words[] = {"a", "ab", "0123456789abcdef", "0123456789abcdefX", "0123456789abcdefY"};
    for (const std::string& w : words) table.add(padded(keep, w));

    const WordTable::Entry* found[6];
    std::vector<std::string_view> probes;
    for (const char* w : {"a", "ab", "abc", "0123456789abcdef", "0123456789abcdefY", "0123456789abcde"})
        probes.push_back(padded(keep, w));
    table.findAll(probes.data(), probes.size(), found);
    EXPECT_EQ(found[0], table.find(probes[0]));
    ASSERT_NE(found[0], nullptr);
    EXPECT_EQ(found[0]->word, "a");
    ASSERT_NE(found[1], nullptr);
    EXPECT_EQ(found[1]->word, "ab");
    EXPECT_EQ(found[2], nullptr);
    ASSERT_NE(found[3], nullptr);
    EXPECT_EQ(found[3]->word, "0123456789abcdef");
    ASSERT_NE(found[4], nullptr);
    EXPECT_EQ(found[4]->word, "0123456789abcdefY");
    EXPECT_EQ(found[5], nullptr);
}

TEST(WordTable, IdTextMatchesTheId) {
    WordTable::Entry entry;
    for (long id : {0L, 7L, 1000L, 99999999999L}) {
        WordTable::setId(entry, id);
        EXPECT_EQ(entry.id, id);
        EXPECT_EQ(std::string(entry.idText, entry.idLength), std::to_string(id));
    }
}

// Words of every length up to 17 that differ in one byte only, at every place: each is a word of
// its own (a byte left out of the comparison of short words would merge two of them).
TEST(WordTable, TellsApartWordsThatDifferInOneByteAtAnyPlace) {
    WordTable table;
    std::vector<std::string> keep;
    keep.reserve(2000);
    long words = 0;
    for (std::size_t n = 1; n <= 17; ++n) {
        const std::string base(n, 'a');
        table.add(padded(keep, base));
        ++words;
        for (std::size_t at = 0; at < n; ++at) {
            std::string other = base;
            other[at] = 'b';
            table.add(padded(keep, other));
            table.add(padded(keep, other));
            ++words;
        }
    }
    EXPECT_EQ(static_cast<long>(table.size()), words);
    for (const WordTable::Entry* e : table.sortedEntries())
        EXPECT_EQ(e->count, e->word.find('b') == std::string_view::npos ? 1 : 2) << e->word;
}

// The batch lookups read a word in whole blocks and mask off the slack after it; add and find
// read the word's own bytes only (here in buffers of exactly its size, so that a sanitizer
// build reports any byte read past it). Either way a word must have the same key: words of
// every length up to 40, with zero and high bytes, entered one way are found the other, whatever
// the slack after them holds.
TEST(WordTable, BatchAndSingleLookupsAgreeWhateverFollowsTheWord) {
    std::vector<std::string> words;
    for (std::size_t n = 1; n <= 40; ++n) {
        std::string w;
        for (std::size_t i = 0; i < n; ++i) w += static_cast<char>("a\0\xff\x80z"[(i * 7 + n) % 5]);
        words.push_back(w);
    }
    auto exact = [](const std::string& w) {
        auto bytes = std::make_unique<char[]>(w.size());
        std::memcpy(bytes.get(), w.data(), w.size());
        return bytes;
    };
    auto withSlack = [](std::vector<std::string>& keep, const std::string& w, char fill) {
        keep.push_back(w + std::string(WordTable::kReadSlack, fill));
        return std::string_view(keep.back().data(), w.size());
    };

    std::vector<std::string> keep;
    keep.reserve(2 * words.size());
    std::vector<std::string_view> entered, probes;
    for (const std::string& w : words) {
        entered.push_back(withSlack(keep, w, 'x'));
        probes.push_back(withSlack(keep, w, '\xff'));
    }

    WordTable batched;
    batched.addAll(entered.data(), entered.size());
    WordTable single;
    for (const std::string& w : words) {
        auto bytes = exact(w);
        single.add(std::string_view(bytes.get(), w.size()));
        const WordTable::Entry* e = batched.find(std::string_view(bytes.get(), w.size()));
        ASSERT_NE(e, nullptr) << w.size();
        EXPECT_EQ(e->word, w);
        EXPECT_EQ(e->count, 1);
    }
    std::vector<const WordTable::Entry*> found(probes.size());
    single.findAll(probes.data(), probes.size(), found.data());
    for (std::size_t k = 0; k < words.size(); ++k) {
        ASSERT_NE(found[k], nullptr) << words[k].size();
        EXPECT_EQ(found[k]->word, words[k]);
    }
}
