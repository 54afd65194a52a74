#include "dos/posix/ListingReader.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace reelpack::posix {

namespace {

// A host name longer than any DOS name is refused whatever it holds, so no more of it is looked
// at than that.
constexpr std::size_t longestLooked = sizeof(ListedEntry::name) + 1;

ListedKind KindOf(unsigned char hostType)
{
    switch (hostType) {
    case DT_UNKNOWN: return ListedKind::Unknown;
    case DT_REG: return ListedKind::RegularFile;
    case DT_DIR: return ListedKind::Directory;
    case DT_LNK: return ListedKind::SymbolicLink;
    default: return ListedKind::Other;
    }
}

std::optional<ListedEntry> EntryOf(std::string_view hostName, unsigned char hostType)
{
    std::optional<ListedEntry> entry = ListedEntryOf(hostName);
    if (entry) entry->SetKind(KindOf(hostType));
    return entry;
}

// The next entry of the stream, or null at the end or on an error, which `readError` then holds.
// errno is cleared before each call, so that it tells the stream's own error and nothing else.
const dirent* NextEntry(DIR* stream, int& readError)
{
    errno = 0;
    const dirent* entry = readdir(stream);
    if (entry == nullptr) readError = errno;
    return entry;
}

int ReadOnOneThread(DIR* stream, std::size_t expectedEntries, std::vector<ListedEntry>& entries)
{
    entries.clear();
    entries.reserve(expectedEntries);
    int readError = 0;
    // "." and ".." are no valid 8.3 names and so never become entries.
    while (const dirent* hostEntry = NextEntry(stream, readError)) {
        const std::string_view hostName(hostEntry->d_name, strnlen(hostEntry->d_name, longestLooked));
        if (const std::optional<ListedEntry> entry = EntryOf(hostName, hostEntry->d_type)) entries.push_back(*entry);
    }
    if (readError != 0) {
        entries.clear();
        return readError;
    }
    SortByDosName(entries);
    return 0;
}

// A host name short enough to be a DOS name, copied out of the stream's buffer, which the next
// read overwrites.
struct RawName {
    std::array<char, 12> bytes{};
    std::uint8_t length = 0;
    std::uint8_t hostType = DT_UNKNOWN;
};

constexpr std::size_t batchSize = 4096;

bool EntriesInOrder(const ListedEntry& a, const ListedEntry& b) { return NamesInOrder(a.name, b.name); }

// The second thread: it takes the batches of raw names handed to it, converts and sorts them, and
// merges them into the entries sorted so far. It takes every batch waiting at once, so that it
// merges as often as it keeps up with the host and no more; when the stream has ended, what is
// left is one merge of the last batch.
class BatchSorter {
public:
    explicit BatchSorter(std::size_t expectedEntries)
    {
        sorted_.reserve(expectedEntries);
        merged_.reserve(expectedEntries);
    }
    BatchSorter(const BatchSorter&) = delete;
    BatchSorter& operator=(const BatchSorter&) = delete;
    ~BatchSorter() { Finish(); }

    // False when the host gives no second thread.
    bool Start()
    {
        try {
            worker_ = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    // An empty batch with room for batchSize names; emptied batches are used again, so that the
    // pages of new ones are not faulted in over and over.
    std::vector<RawName> EmptyBatch()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!emptied_.empty()) {
                std::vector<RawName> batch = std::move(emptied_.back());
                emptied_.pop_back();
                return batch;
            }
        }
        std::vector<RawName> batch;
        batch.reserve(batchSize);
        return batch;
    }

    void Hand(std::vector<RawName>&& batch)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(std::move(batch));
        }
        ready_.notify_one();
    }

    // Waits until every batch handed over is sorted in.
    void Finish()
    {
        if (!worker_.joinable()) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        ready_.notify_one();
        worker_.join();
    }

    std::vector<ListedEntry>& Entries() { return sorted_; }

private:
    void Work()
    {
        std::vector<std::vector<RawName>> taken;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                for (std::vector<RawName>& batch : taken) {
                    batch.clear();
                    emptied_.push_back(std::move(batch));
                }
                taken.clear();
                ready_.wait(lock, [this] { return ended_ || !pending_.empty(); });
                if (pending_.empty()) return;
                while (!pending_.empty()) {
                    taken.push_back(std::move(pending_.front()));
                    pending_.pop_front();
                }
            }
            SortIn(taken);
        }
    }

    void SortIn(const std::vector<std::vector<RawName>>& batches)
    {
        fresh_.clear();
        for (const std::vector<RawName>& batch : batches) {
            for (const RawName& raw : batch) {
                if (const std::optional<ListedEntry> entry = EntryOf({raw.bytes.data(), raw.length}, raw.hostType)) {
                    fresh_.push_back(*entry);
                }
            }
        }
        if (fresh_.empty()) return;
        SortByDosName(fresh_);
        merged_.clear();
        std::merge(sorted_.begin(), sorted_.end(), fresh_.begin(), fresh_.end(), std::back_inserter(merged_),
                   EntriesInOrder);
        std::swap(sorted_, merged_);
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::vector<RawName>> pending_;
    std::vector<std::vector<RawName>> emptied_;
    bool ended_ = false;
    std::thread worker_;
    // The worker's own: the entries sorted so far, the new ones, and room for the next merge.
    std::vector<ListedEntry> sorted_;
    std::vector<ListedEntry> fresh_;
    std::vector<ListedEntry> merged_;
};

int ReadOnTwoThreads(DIR* stream, std::size_t expectedEntries, std::vector<ListedEntry>& entries)
{
    BatchSorter sorter(expectedEntries);
    if (!sorter.Start()) return ReadOnOneThread(stream, expectedEntries, entries);
    std::vector<RawName> batch = sorter.EmptyBatch();
    int readError = 0;
    while (const dirent* hostEntry = NextEntry(stream, readError)) {
        const std::size_t length = strnlen(hostEntry->d_name, longestLooked);
        if (length > sizeof(RawName::bytes)) continue;
        RawName& raw = batch.emplace_back();
        std::memcpy(raw.bytes.data(), hostEntry->d_name, length);
        raw.length = static_cast<std::uint8_t>(length);
        raw.hostType = hostEntry->d_type;
        if (batch.size() == batchSize) {
            sorter.Hand(std::move(batch));
            batch = sorter.EmptyBatch();
        }
    }
    if (!batch.empty()) sorter.Hand(std::move(batch));
    sorter.Finish();
    entries.clear();
    if (readError != 0) return readError;
    entries = std::move(sorter.Entries());
    return 0;
}

}  // namespace

int ReadSortedListing(DIR* stream, std::size_t expectedEntries, std::vector<ListedEntry>& entries)
{
    if (expectedEntries < overlappedListingEntries) return ReadOnOneThread(stream, expectedEntries, entries);
    return ReadOnTwoThreads(stream, expectedEntries, entries);
}

}  // namespace reelpack::posix
