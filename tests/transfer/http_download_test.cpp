// HTTP download against real servers: every outcome the operation knows,
// from a clean file to a dropped connection.
#include "tests/support/event_recorder.h"
#include "tests/support/ftp_server.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "transfer/finished_record.h"
#include "transfer/part_file.h"
#include "transfer/target_name.h"
#include "transfer/written_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace fetchly;
using namespace fetchly::test;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

class HttpDownloadTest : public ::testing::Test {
protected:
    HttpPeer peer;
    TempDir dir;
    TFetchEngine engine;
    EventRecorder rec{engine};

    void SetUp() override { engine.StallTimeout = std::chrono::seconds(1); }

    // Downloads one URL into dir (or `targetDir`); returns the item afterwards.
    TFetchItem fetch(const std::string &url, const std::string &targetDir = "\x01",
                     const std::string &name = "")
    {
        TFetchItem item;
        item.URL = url;
        item.TargetDir = targetDir == "\x01" ? dir.str() : targetDir;
        item.TargetFilename = name;
        item.RequestHeaders = sendHeaders;
        engine.Items.Clear();
        engine.Items.Add(item);
        EXPECT_TRUE(runAndWait(engine));
        return engine.Items.Get(0);
    }
    std::string file(const std::string &name) const { return readFile(dir.path() / name); }
    // The file arrived as `bytes`, and the digest made while it was written
    // is theirs.
    void expectFile(const std::string &name, const std::string &bytes) const
    {
        EXPECT_TRUE(file(name) == bytes) << "the file differs";
        EXPECT_EQ(engine.CurrentSha256(), digest::Sha256Hex(bytes));
    }
    TRequestHeaders sendHeaders;
    Lines progress() const { return rec.progress(); }
    std::size_t requests(const std::string &line) const
    {
        const auto log = peer.requestsLog();
        std::size_t n = 0;
        for (auto p = log.find(line); p != std::string::npos; p = log.find(line, p + 1))
            ++n;
        return n;
    }
    // The bytes of a `total`-byte file that requests for `path` asked for
    // (ranges joined, a request without one counting the whole file), in
    // the requests logged from `from` on.
    TFetchSize askedBytes(const std::string &path, TFetchSize total, std::size_t from = 0) const
    {
        const std::string log = peer.requestsLog();
        TByteRanges asked;
        for (auto at = log.find("GET " + path + " ", from); at != std::string::npos;
             at = log.find("GET " + path + " ", at + 1)) {
            long long a = 0, b = total - 1;
            const auto range = log.find("Range: bytes=", at);
            if (range < log.find("\n\n", at))
                std::sscanf(log.c_str() + range, "Range: bytes=%lld-%lld", &a, &b);
            asked.Add(a, std::min<TFetchSize>(b + 1, total));
        }
        return asked.Count();
    }
    // An existing part of `name` written the way an earlier run leaves one.
    void leavePart(const std::string &name, const std::string &bytes, const TPartRecord &record)
    {
        TPartFile part((dir.path() / name).string());
        ASSERT_TRUE(part.Open());
        ASSERT_TRUE(part.WriteAt(0, bytes.data(), bytes.size()));
        ASSERT_TRUE(part.WriteRecord(record));
    }
};

// Progress lines (fileidx Ext size totsize) grow by at most 4096 bytes.
void expectChunked(const Lines &lines, long long total)
{
    long long last = 0;
    for (const auto &l : lines) {
        long long size = 0, tot = 0;
        ASSERT_EQ(std::sscanf(l.c_str(), "%*d %*d %lld %lld", &size, &tot), 2) << l;
        EXPECT_EQ(tot, total) << l;
        EXPECT_GE(size, last);
        EXPECT_LE(size - last, 4096);
        last = size;
    }
}

} // namespace

TEST_F(HttpDownloadTest, FileWithLengthArrivesWholeInChunks)
{
    const auto item = fetch(peer.url("/file/100000"));
    EXPECT_TRUE(item.Done);
    EXPECT_EQ(file("100000"), patternBytes(100000));
    EXPECT_EQ(rec.events(), (Lines{"FileStart 0 0", "FileDone 0 0", "CopyDone"}));
    expectChunked(progress(), 100000);
    EXPECT_GE(progress().size(), 100000u / 4096 + 1);
    EXPECT_EQ(progress().back(), "1 0 100000 100000");
    // Agent and no-cache headers went out.
    const auto log = peer.requestsLog();
    EXPECT_NE(log.find("User-Agent: Fetchly\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Cache-Control: no-cache\n"), std::string::npos);
    EXPECT_NE(log.find("Pragma: no-cache\n"), std::string::npos);
}

TEST_F(HttpDownloadTest, NoContentLengthGivesTotalZero)
{
    const auto item = fetch(peer.url("/nolength/50000"));
    EXPECT_TRUE(item.Done);
    EXPECT_EQ(file("50000"), patternBytes(50000));
    expectChunked(progress(), 0);
    EXPECT_EQ(progress().back(), "1 0 50000 0");
    // The bar stays, the label shows the count alone.
    EXPECT_EQ(engine.Progress().Snapshot().ProgressLabel, "Progress : 50.00 Kb");
}

TEST_F(HttpDownloadTest, ErrorStatusesAreReportedOnceAndCreateNoFile)
{
    // Statuses that may pass are asked again, the others not.
    for (auto [status, asked] : {std::pair{404, 1}, {500, 6}, {403, 1}, {503, 6}}) {
        SCOPED_TRACE(status);
        const std::string code = std::to_string(status);
        const auto item = fetch(peer.url("/status/" + code));
        EXPECT_FALSE(item.Done);
        EXPECT_EQ(requests("GET /status/" + code + " "), static_cast<std::size_t>(asked));
        EXPECT_FALSE(fs::exists(dir.path() / code));
        EXPECT_FALSE(fs::exists(dir.path() / (code + ".part")));
        const Lines events = rec.events();
        const Lines tail(events.end() - 4, events.end());
        EXPECT_EQ(tail, (Lines{"Error " + code, "ErrorInfo " + code + " Returned http error code " + code,
                               "FileDone 0 0", "CopyDone"}));
    }
}

TEST_F(HttpDownloadTest, RedirectsAreFollowedAndLoopsEndAsAnError)
{
    auto item = fetch(peer.url("/redirect/3"), dir.str(), "target.bin");
    EXPECT_TRUE(item.Done);
    EXPECT_EQ(file("target.bin"), patternBytes(1000));

    item = fetch(peer.url("/loop"));
    EXPECT_FALSE(item.Done);
    EXPECT_FALSE(fs::exists(dir.path() / "loop"));
    const Lines events = rec.events();
    EXPECT_EQ(Lines(events.end() - 4, events.end() - 2),
              (Lines{"Error 302", "ErrorInfo 302 Returned http error code 302"}));
    // At most 10 redirects were followed: 11 requests for /loop.
    const auto log = peer.requestsLog();
    std::size_t loops = 0;
    for (auto p = log.find("GET /loop "); p != std::string::npos; p = log.find("GET /loop ", p + 1))
        ++loops;
    EXPECT_EQ(loops, 11u);
    EXPECT_EQ(rec.retries(), Lines{}) << "a redirect loop does not pass";
}

TEST_F(HttpDownloadTest, EmptyBodyIsASuccessWithAnEmptyFile)
{
    const auto item = fetch(peer.url("/empty"));
    EXPECT_TRUE(item.Done);
    ASSERT_TRUE(fs::exists(dir.path() / "empty"));
    EXPECT_EQ(fs::file_size(dir.path() / "empty"), 0u);
    EXPECT_EQ(progress(), Lines{"1 0 0 0"});
}

TEST_F(HttpDownloadTest, StallIsRetriedThenFailsAndKeepsThePartFile)
{
    engine.Retries = 1;
    const auto start = std::chrono::steady_clock::now();
    const auto item = fetch(peer.url("/stall/6000"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(item.Done);
    EXPECT_EQ(requests("GET /stall/6000 "), 2u);
    EXPECT_EQ(rec.retries(), Lines{"1/1 28 Timeout was reached"});
    EXPECT_EQ(file("6000.part"), patternBytes(6000));
    EXPECT_FALSE(fs::exists(dir.path() / "6000"));
    const Lines events = rec.events();
    EXPECT_EQ(Lines(events.begin() + 1, events.begin() + 3),
              (Lines{"Error 28", "ErrorInfo 28 Timeout was reached"}));
}

TEST_F(HttpDownloadTest, ServerThatNeverAnswersIsNotFound)
{
    engine.Retries = 0;
    const auto item = fetch(peer.url("/silent"));
    EXPECT_FALSE(item.Done);
    EXPECT_EQ(rec.events(),
              (Lines{"FileStart 0 0", "URLNotFound " + peer.url("/silent"), "FileDone 0 0", "CopyDone"}));
}

TEST_F(HttpDownloadTest, DroppedConnectionIsRetriedFiveTimesAndKeepsThePartFile)
{
    const auto item = fetch(peer.url("/drop/7000"));
    EXPECT_FALSE(item.Done);
    EXPECT_EQ(requests("GET /drop/7000 "), 6u);
    EXPECT_EQ(rec.retries().size(), 5u);
    EXPECT_EQ(file("7000.part"), patternBytes(7000));
    EXPECT_FALSE(fs::exists(dir.path() / "7000"));
    const Lines events = rec.events();
    EXPECT_EQ(Lines(events.begin() + 1, events.begin() + 3),
              (Lines{"Error 18", "ErrorInfo 18 Transferred a partial file"}));
}

TEST_F(HttpDownloadTest, NoServerMeansURLNotFound)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/a.zip";
    const auto item = fetch(url);
    EXPECT_FALSE(item.Done);
    EXPECT_EQ(rec.events(), (Lines{"FileStart 0 0", "URLNotFound " + url, "FileDone 0 0", "CopyDone"}));
    // A password written in the URL is masked in the event.
    fetch("http://user:secret@127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/b.zip");
    EXPECT_NE(rec.events().at(5).find("user:***@"), std::string::npos) << rec.events().at(5);
}

TEST_F(HttpDownloadTest, OverwriteIsAskedAndARefusalSkipsTheItem)
{
    dir.write("100", "old");
    rec.allowOverwrite = false;
    auto item = fetch(peer.url("/file/100"));
    EXPECT_FALSE(item.Done);
    EXPECT_EQ(file("100"), "old");
    EXPECT_EQ(rec.events(),
              (Lines{"FileStart 0 0", "OverWrite " + dir.str() + "/100 asked", "FileDone 0 0", "CopyDone"}));
    rec.allowOverwrite = true;
    item = fetch(peer.url("/file/100"));
    EXPECT_TRUE(item.Done);
    EXPECT_EQ(file("100"), patternBytes(100));
}

// A file fetched before is asked for only if it changed: a 304 leaves it
// as it is, and only to the question asked is it an answer.
TEST_F(HttpDownloadTest, FinishedFileIsFetchedAgainOnlyWhenChanged)
{
    engine.OnCopyOverWrite = nullptr; // no one answers the overwrite question
    const std::string url = peer.url("/ranged/5000?etag=7"), name = "5000?etag=7";
    ASSERT_TRUE(fetch(url).Done);
    // The record keeps the digest made while writing, for later sessions.
    EXPECT_EQ(RecordedSha256((dir.path() / name).string()), engine.CurrentSha256());
    EXPECT_EQ(engine.CurrentSha256().size(), 64u);
    const auto written = fs::last_write_time(dir.path() / name);
    std::size_t from = peer.requestsLog().size();
    EXPECT_TRUE(fetch(url).Done);
    EXPECT_TRUE(engine.CurrentFileUnchanged());
    EXPECT_EQ(engine.CurrentTarget(), (dir.path() / name).string());
    EXPECT_NE(peer.requestsLog().find("If-None-Match: \"7\"", from), std::string::npos);
    EXPECT_EQ(askedBytes("/ranged/5000?etag=7", 5000, from), 5000) << "asked, but answered without a body";
    EXPECT_EQ(fs::last_write_time(dir.path() / name), written);
    // Changed on the server: fetched anew into its own file.
    std::ofstream(peer.recordDir() / "etag") << "8";
    EXPECT_TRUE(fetch(url).Done);
    EXPECT_FALSE(engine.CurrentFileUnchanged());
    EXPECT_EQ(engine.CurrentTarget(), (dir.path() / name).string());
    // Changed here since: the user's version stays, the download takes a
    // name of its own; asked to, it fetches without the question.
    std::ofstream(dir.path() / name, std::ios::app) << "my notes";
    engine.AskIfUnchanged = false;
    from = peer.requestsLog().size();
    EXPECT_TRUE(fetch(url).Done);
    EXPECT_FALSE(engine.CurrentFileUnchanged());
    EXPECT_EQ(peer.requestsLog().find("If-None-Match", from), std::string::npos);
    EXPECT_EQ(file(name), patternBytes(5000) + "my notes");
    EXPECT_EQ(file(name + " (1)"), patternBytes(5000));
    // A 304 to a request that asked nothing is no file.
    engine.Retries = 0;
    EXPECT_FALSE(fetch(peer.url("/status/304")).Done);
    EXPECT_EQ(rec.events().end()[-3], "ErrorInfo 304 Returned http error code 304");
}

// Two files never share a name: a name taken by another file (the user's,
// another URL's, or another URL's stopped part) gives "NAME (n).EXT".
TEST_F(HttpDownloadTest, NameTakenByAnotherFileIsNumbered)
{
    engine.OnCopyOverWrite = nullptr;
    dir.write("1000", "the user's own");
    EXPECT_TRUE(fetch(peer.url("/file/1000")).Done);
    EXPECT_EQ(file("1000"), "the user's own");
    EXPECT_EQ(file("1000 (1)"), patternBytes(1000));
    EXPECT_EQ(engine.CurrentTarget(), dir.str() + "/1000 (1)");
    EXPECT_TRUE(fetch(peer.url("/file/900"), dir.str(), "1000").Done);
    EXPECT_EQ(file("1000 (2)"), patternBytes(900));
    // The same URL again replaces its own file.
    EXPECT_TRUE(fetch(peer.url("/file/1000")).Done);
    EXPECT_EQ(engine.CurrentTarget(), dir.str() + "/1000 (1)");
    EXPECT_FALSE(fs::exists(dir.path() / "1000 (3)"));
    // Two items of one run that map to one name.
    engine.Items.Clear();
    engine.Items.Add(TFetchItem{0, peer.url("/file/10"), dir.str(), "two.bin"});
    engine.Items.Add(TFetchItem{1, peer.url("/file/20"), dir.str(), "two.bin"});
    ASSERT_TRUE(runAndWait(engine));
    EXPECT_EQ(file("two.bin"), patternBytes(10));
    EXPECT_EQ(file("two (1).bin"), patternBytes(20));
    // Another URL's stopped part holds its name.
    leavePart("held.bin", "abc", TPartRecord{peer.url("/ranged/9?etag=1"), "\"1\"", 9, true, {}});
    EXPECT_TRUE(fetch(peer.url("/file/30"), dir.str(), "held.bin").Done);
    EXPECT_EQ(file("held (1).bin"), patternBytes(30));
    EXPECT_EQ(file("held.bin.part"), "abc");
    // Every name taken: a clear failure, nothing written over.
    for (int n = 1; n <= NumberedNameLimit; ++n)
        dir.write("full (" + std::to_string(n) + ").bin", "x");
    dir.write("full.bin", "x");
    EXPECT_FALSE(fetch(peer.url("/file/40"), dir.str(), "full.bin").Done);
    EXPECT_EQ(rec.events().end()[-3], "ErrorInfo 3 Cannot create file " + dir.str() +
                                          "/full.bin: it and the names numbered up to 99 are taken");
}

TEST_F(HttpDownloadTest, TargetThatCannotBeCreatedIsCode3)
{
    dir.write("blocker", "x");
    // The target directory is a file.
    fetch(peer.url("/file/10"), dir.str() + "/blocker/sub");
    EXPECT_EQ(rec.events().at(1), "Error 3");
    EXPECT_EQ(rec.events().end()[-3], "ErrorInfo 3 Cannot create file " + dir.str() + "/blocker/sub/10");
    // A URL ending in a slash names no file.
    fetch(peer.url("/status/200/"));
    EXPECT_EQ(rec.events().at(6), "Error 3");
    EXPECT_EQ(rec.events().at(7), "ErrorInfo 3 Cannot create file " + dir.str() + "/");
}

TEST_F(HttpDownloadTest, EmptyTargetDirectoryIsCode3AndTheRunGoesOn)
{
    engine.Items.Add(TFetchItem{0, peer.url("/file/10"), "", ""});
    engine.Items.Add(TFetchItem{1, peer.url("/file/20"), dir.str(), ""});
    ASSERT_TRUE(runAndWait(engine));
    EXPECT_EQ(rec.events(), (Lines{"FileStart 0 0", "Error 3", "ErrorInfo 3 Cannot create file 10",
                                   "FileDone 0 0", "FileStart 1 1", "FileDone 1 1", "CopyDone"}));
    EXPECT_FALSE(fs::exists("10"));
}

TEST_F(HttpDownloadTest, MissingTargetDirectoriesAreCreated)
{
    const auto item = fetch(peer.url("/file/10"), dir.str() + "/a/b/c", "x.bin");
    EXPECT_TRUE(item.Done);
    EXPECT_EQ(file("a/b/c/x.bin"), patternBytes(10));
    EXPECT_EQ(engine.CurrentTarget(), dir.str() + "/a/b/c/x.bin");
}

TEST_F(HttpDownloadTest, LocalWriteErrorIsCode5AndFinal)
{
    dir.write("10000", "good");
    FileSizeLimit full(5000);
    const auto item = fetch(peer.url("/file/10000"));
    EXPECT_FALSE(item.Done);
    EXPECT_EQ(rec.events(), (Lines{"FileStart 0 0", "OverWrite " + dir.str() + "/10000 asked", "Error 5",
                                   "ErrorInfo 5 Error writing to destination file " + dir.str() + "/10000",
                                   "FileDone 0 0", "CopyDone"}));
    EXPECT_EQ(requests("GET /file/10000 "), 1u);
    EXPECT_EQ(file("10000"), "good");
}

// Whatever breaks the download, a good file of that name stays as it was.
TEST_F(HttpDownloadTest, ExistingFileSurvivesAFailedDownload)
{
    engine.Retries = 0;
    dir.write("keep.bin", "the good copy");
    for (const char *path : {"/drop/5000", "/status/404", "/reset/5000", "/stall/5000"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(fetch(peer.url(path), dir.str(), "keep.bin").Done);
        EXPECT_EQ(file("keep.bin"), "the good copy");
    }
    EXPECT_EQ(file("keep.bin.part"), patternBytes(5000));
}

TEST_F(HttpDownloadTest, LinkAtTheTargetIsReplacedNotFollowed)
{
    TempDir outside;
    outside.write("precious", "outside the folder");
    fs::create_symlink(outside.path() / "precious", dir.path() / "x.bin");
    EXPECT_TRUE(fetch(peer.url("/file/3000"), dir.str(), "x.bin").Done);
    EXPECT_EQ(readFile(outside.path() / "precious"), "outside the folder");
    EXPECT_FALSE(fs::is_symlink(dir.path() / "x.bin"));
    EXPECT_EQ(file("x.bin"), patternBytes(3000));
    // A link as the part file is not ours: it stays, and another part is used.
    fs::create_symlink(outside.path() / "precious", dir.path() / "y.bin.part");
    EXPECT_TRUE(fetch(peer.url("/file/3000"), dir.str(), "y.bin").Done);
    EXPECT_EQ(readFile(outside.path() / "precious"), "outside the folder");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "y.bin.part"));
    EXPECT_EQ(file("y.bin"), patternBytes(3000));
    // A link to a folder is replaced like any other.
    fs::create_symlink(outside.path(), dir.path() / "z.bin");
    EXPECT_TRUE(fetch(peer.url("/file/3000"), dir.str(), "z.bin").Done);
    EXPECT_FALSE(fs::is_symlink(dir.path() / "z.bin"));
    EXPECT_EQ(file("z.bin"), patternBytes(3000));
}

// A NAME.part that is not ours (the user's file, or one of ours with a
// second link) is never touched, whatever the server answers.
TEST_F(HttpDownloadTest, PartThatIsNotOursIsLeftAsItWas)
{
    engine.Retries = 0;
    TempDir outside;
    dir.write("mine.bin.part", "the user's own notes");
    EXPECT_FALSE(fetch(peer.url("/drop/7000"), dir.str(), "linked.bin").Done);
    fs::create_hard_link(dir.path() / "linked.bin.part", outside.path() / "elsewhere");
    for (const char *name : {"mine.bin", "linked.bin"}) {
        SCOPED_TRACE(name);
        const std::string part = file(std::string(name) + ".part");
        EXPECT_FALSE(fetch(peer.url("/status/404"), dir.str(), name).Done);
        EXPECT_EQ(file(std::string(name) + ".part"), part);
        EXPECT_TRUE(fetch(peer.url("/file/30000"), dir.str(), name).Done);
        EXPECT_EQ(file(name), patternBytes(30000));
        EXPECT_EQ(file(std::string(name) + ".part"), part);
        EXPECT_FALSE(fs::exists(dir.path() / (std::string(name) + ".2.part")));
    }
    EXPECT_EQ(readFile(outside.path() / "elsewhere"), patternBytes(7000));
    // Deleting an entry removes its part only when it is ours.
    EXPECT_FALSE(TFetchEngine::DeletePart(TFetchItem{0, peer.url("/drop/7000"), dir.str(), "linked.bin"}));
    EXPECT_FALSE(fetch(peer.url("/drop/7000"), dir.str(), "own.bin").Done);
    EXPECT_FALSE(TFetchEngine::DeletePart(TFetchItem{0, peer.url("/file/7000"), dir.str(), "own.bin"}));
    EXPECT_TRUE(TFetchEngine::DeletePart(TFetchItem{0, peer.url("/drop/7000"), dir.str(), "own.bin"}));
    EXPECT_FALSE(fs::exists(dir.path() / "own.bin.part"));
    EXPECT_TRUE(fs::exists(dir.path() / "linked.bin.part"));
    // A name of 252 bytes has no room for ".part": the part's name is cut.
    const std::string name(252, 'n');
    EXPECT_TRUE(fetch(peer.url("/file/5000"), dir.str(), name).Done);
    EXPECT_EQ(file(name), patternBytes(5000));
}

TEST_F(HttpDownloadTest, FifoAtTheTargetOrItsPartFailsAtOnce)
{
    for (const char *fifo : {"a.bin", "b.bin.part"}) {
        SCOPED_TRACE(fifo);
        ASSERT_EQ(mkfifo((dir.path() / fifo).c_str(), 0600), 0);
        const std::string name = std::string(fifo).substr(0, 5);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(fetch(peer.url("/file/3000"), dir.str(), name).Done);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(rec.events().at(rec.events().size() - 3),
                  "ErrorInfo 3 Cannot create file " + dir.str() + "/" + name + ": not a regular file");
    }
}

// An interrupted download continues where it stopped only when the server
// proves the file unchanged; otherwise it starts over in the same part.
TEST_F(HttpDownloadTest, InterruptedDownloadResumesOnlyTheSameFile)
{
    engine.Retries = 0;
    struct Case {
        const char *query;
        const char *newTag;
        bool resumes;
    };
    for (auto [query, newTag, resumes] :
         {Case{"etag=one&dropat=1", nullptr, true}, Case{"etag=two&dropat=1", "changed", false},
          Case{"etag=three&dropat=1&norange=1", nullptr, false}}) {
        SCOPED_TRACE(query);
        std::remove((peer.recordDir() / "etag").c_str());
        const std::string url = peer.url(std::string("/ranged/200000?") + query);
        EXPECT_FALSE(fetch(url, dir.str(), "r.bin").Done);
        EXPECT_TRUE(file("r.bin.part") == patternBytes(100000));
        if (newTag)
            writeFile(peer.recordDir() / "etag", newTag);
        const std::size_t earlier = progress().size();
        EXPECT_TRUE(fetch(url, dir.str(), "r.bin").Done);
        expectFile("r.bin", patternBytes(200000));
        EXPECT_FALSE(fs::exists(dir.path() / "r.bin.part"));
        long long first = -1, total = 0;
        const std::string step = progress().at(earlier);
        std::sscanf(step.c_str(), "%*d %*d %lld %lld", &first, &total);
        EXPECT_EQ(total, 200000);
        EXPECT_EQ(first > 100000, resumes) << step;
        fs::remove(dir.path() / "r.bin");
    }
    // Each second run asked for the rest only.
    EXPECT_EQ(requests("Range: bytes=100000-\n"), 3u);
    // Without resume the part is not continued.
    engine.Resume = false;
    const std::string url = peer.url("/ranged/200000?etag=four&dropat=1");
    EXPECT_FALSE(fetch(url, dir.str(), "n.bin").Done);
    const std::size_t earlier = progress().size();
    EXPECT_TRUE(fetch(url, dir.str(), "n.bin").Done);
    EXPECT_EQ(progress().at(earlier), "1 0 4096 200000");
}

TEST_F(HttpDownloadTest, BusyServerIsWaitedForAsItAsks)
{
    engine.RetryAfterCap = std::chrono::milliseconds(300);
    std::vector<int> waits;
    engine.OnRetry = [&, recorded = engine.OnRetry](TFetchEngine &e, int retry, int retries, int ms, int code,
                                                    const std::string &info) {
        waits.push_back(ms);
        recorded(e, retry, retries, ms, code, info);
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(fetch(peer.url("/ranged/5000?busy=2"), dir.str(), "b.bin").Done);
    // Retry-After (capped) is obeyed rather than the much shorter backoff.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    EXPECT_EQ(waits, (std::vector<int>{300, 300})) << "the cap, not the second asked for";
    EXPECT_EQ(rec.retries(),
              (Lines{"1/5 503 Returned http error code 503", "2/5 503 Returned http error code 503"}));
    EXPECT_EQ(rec.events(), (Lines{"FileStart 0 0", "FileDone 0 0", "CopyDone"}));
    EXPECT_EQ(file("b.bin"), patternBytes(5000));
}

TEST_F(HttpDownloadTest, CancelEndsABackoffAtOnce)
{
    engine.RetryBaseDelay = std::chrono::seconds(20);
    engine.OnRetry = [&](TFetchEngine &e, int, int, int, int, const std::string &) {
        std::thread([&e] { e.CancelClick(); }).detach();
    };
    const auto start = std::chrono::steady_clock::now();
    fetch(peer.url("/status/503"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(requests("GET /status/503 "), 1u);
}

// Large files come over several connections, each with its own range,
// also when one breaks or the server takes fewer connections.
TEST_F(HttpDownloadTest, LargeFileOverRangesIsByteExact)
{
    struct Case {
        const char *query;
        std::size_t size;
        std::size_t ranges; // distinct ranges asked for, at least
        std::size_t retries;
    };
    engine.StallTimeout = std::chrono::seconds(20);
    // A browser's cookie and referrer go with every connection and retry.
    // One that would replace the download's own Range is not sent.
    sendHeaders = {
        {"Cookie", "session=s3cret"}, {"referer", "http://127.0.0.1/page"}, {"Range", "bytes=0-9"}};
    for (auto [query, size, ranges, retries] :
         {Case{"etag=p", 64u << 20, 8, 0}, Case{"etag=q&dropat=3", 16u << 20, 9, 1},
          Case{"etag=o", (16u << 20) + 12345, 8, 0}, Case{"etag=r&maxconn=3", 16u << 20, 3, 0}}) {
        SCOPED_TRACE(query);
        const std::string path = "/ranged/" + std::to_string(size) + "?" + query;
        const std::size_t retriesBefore = rec.retries().size();
        EXPECT_TRUE(fetch(peer.url(path), dir.str(), "big.bin").Done);
        expectFile("big.bin", patternBytes(size));
        // A dropped range is taken over by a connection that finished early
        // when that one is quicker than the retry, so the drop may cost none.
        EXPECT_LE(rec.retries().size() - retriesBefore, retries) << ::testing::PrintToString(rec.retries());
        EXPECT_EQ(progress().back(), "1 0 " + std::to_string(size) + " " + std::to_string(size));
        std::set<std::string> asked;
        const std::string log = peer.requestsLog();
        for (auto at = log.find("GET " + path + " "); at != std::string::npos;
             at = log.find("GET " + path + " ", at + 1)) {
            const auto range = log.find("Range: ", at);
            const auto end = log.find("\n\n", at);
            if (range < end)
                asked.insert(log.substr(range, log.find('\n', range) - range));
            const std::string request = log.substr(at, end - at);
            EXPECT_NE(request.find("Cookie: session=s3cret\n"), std::string::npos) << request;
            EXPECT_NE(request.find("eferer: http://127.0.0.1/page\n"), std::string::npos) << request;
            EXPECT_EQ(request.find("bytes=0-9"), std::string::npos) << request;
        }
        EXPECT_GE(asked.size(), ranges);
    }
}

// Bytes that come out of order are read back once, when the hashed prefix
// reaches them, and never more than that.
TEST(WrittenDigest, HashesEveryByteOnceWhateverTheOrder)
{
    TempDir dir;
    const std::string bytes = patternBytes(10 << 20);
    TPartFile part((dir.path() / "d.bin").string());
    ASSERT_TRUE(part.Open());
    TWrittenDigest digest(
        [&](TFetchSize at, char *data, std::size_t size) { return part.ReadAt(at, data, size); });
    const auto write = [&](std::size_t at, std::size_t size) {
        ASSERT_TRUE(part.WriteAt(static_cast<TFetchSize>(at), bytes.data() + at, size));
        digest.Written(static_cast<TFetchSize>(at), bytes.data() + at, size);
    };
    // Two connections: the second range arrives first, in steps.
    for (std::size_t at = 5 << 20; at < (10u << 20); at += 100000)
        write(at, std::min<std::size_t>(100000, (10u << 20) - at));
    for (std::size_t at = 0; at < (5u << 20); at += 100000)
        write(at, std::min<std::size_t>(100000, (5u << 20) - at));
    EXPECT_EQ(digest.Finish(10 << 20), digest::Sha256Hex(bytes));
    EXPECT_EQ(digest.ReadBack(), 5 << 20);
    EXPECT_EQ(digest.Head(), bytes.substr(0, 512));

    // A resumed part: the kept half is read back once, the rest is hashed
    // as it comes; bytes written again make the digest start over.
    digest.Restart();
    digest.Kept(TByteRanges{});
    TByteRanges kept;
    kept.Add(0, 5 << 20);
    digest.Kept(kept);
    const TFetchSize before = digest.ReadBack();
    for (std::size_t at = 5 << 20; at < (10u << 20); at += 100000)
        write(at, std::min<std::size_t>(100000, (10u << 20) - at));
    EXPECT_LT(digest.ReadBack() - before, (5 << 20) + (1 << 20));
    write(0, 4096);
    EXPECT_EQ(digest.Finish(10 << 20), digest::Sha256Hex(bytes));
    // A file that cannot be read back has no digest rather than a wrong one.
    TWrittenDigest unreadable([](TFetchSize, char *, std::size_t) { return false; });
    unreadable.Written(4096, bytes.data(), 4096);
    EXPECT_EQ(unreadable.Finish(8192), "");
}

// Stop is a pause: the part keeps what the connections proved, and the next
// start asks for the rest only.
TEST_F(HttpDownloadTest, StopKeepsAParallelDownloadAndTheNextStartFetchesTheRest)
{
    const auto fds = countEntries("/proc/self/fd");
    const std::string path = "/ranged/8388608?etag=c&rate=2000000";
    rec.onProgress = [&](const ProgressEvent &e) {
        if (e.size > (1 << 20))
            engine.CancelClick();
    };
    EXPECT_FALSE(fetch(peer.url(path), dir.str(), "c.bin").Done);
    EXPECT_FALSE(fs::exists(dir.path() / "c.bin"));
    EXPECT_EQ(countEntries("/proc/self/fd"), fds);
    EXPECT_GE(requests("GET " + path + " "), 2u) << "not cancelled in parallel";
    const auto kept = engine.KeptPart();
    EXPECT_EQ(kept.Path, dir.str() + "/c.bin.part");
    EXPECT_EQ(kept.Total, 8388608);
    EXPECT_GT(kept.Kept, 1 << 20);
    rec.onProgress = nullptr;
    const std::size_t before = peer.requestsLog().size();
    EXPECT_TRUE(fetch(peer.url(path), dir.str(), "c.bin").Done);
    expectFile("c.bin", patternBytes(8388608));
    EXPECT_EQ(askedBytes(path, 8388608, before), 8388608 - kept.Kept);
    EXPECT_FALSE(fs::exists(dir.path() / "c.bin.part"));
}

// A download by ranges that fails for good keeps what was proven, no more;
// a record proving nothing starts over, one proving all is finished.
TEST_F(HttpDownloadTest, FailedParallelDownloadResumesWithWhatWasProven)
{
    engine.Retries = 0;
    engine.StallTimeout = std::chrono::seconds(20);
    const TFetchSize size = 16777216;
    const std::string path = "/ranged/16777216?etag=f&dropat=3&rate=8000000";
    EXPECT_FALSE(fetch(peer.url(path), dir.str(), "f.bin").Done);
    const auto kept = engine.KeptPart();
    EXPECT_GT(kept.Kept, 0);
    EXPECT_LT(kept.Kept, size);
    engine.Retries = 2;
    std::size_t before = peer.requestsLog().size();
    EXPECT_TRUE(fetch(peer.url(path), dir.str(), "f.bin").Done);
    expectFile("f.bin", patternBytes(size));
    EXPECT_EQ(askedBytes(path, size, before), size - kept.Kept);

    TPartRecord record{peer.url(path), "\"f\"", size, false, {}};
    leavePart("z.bin", std::string(size, 'z'), record);
    EXPECT_TRUE(fetch(peer.url(path), dir.str(), "z.bin").Done);
    expectFile("z.bin", patternBytes(size));

    // Stopped just before its rename: the server's 416 confirms the size.
    record.Proven.Add(0, size);
    leavePart("w.bin", patternBytes(size), record);
    before = peer.requestsLog().size();
    EXPECT_TRUE(fetch(peer.url(path), dir.str(), "w.bin").Done);
    expectFile("w.bin", patternBytes(size));
    EXPECT_EQ(peer.requestsLog().substr(before).find("GET "),
              peer.requestsLog().substr(before).rfind("GET "));
    EXPECT_NE(peer.requestsLog().find("Range: bytes=16777216-\n", before), std::string::npos);
}

// A server that answers ranges in ways that would make a wrong file: only
// a download of exactly the server's bytes may say done.
struct Answer {
    const char *name;
    std::string query;
    TFetchSize size;
    int connections;
    int shift; // the bytes of the version that must arrive: pattern from here; -1: must fail
};

class HttpAnswerTest : public HttpDownloadTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(HttpAnswerTest, OnlyTheServersFileSaysDone)
{
    const Answer &a = GetParam();
    engine.Retries = 1;
    engine.StallTimeout = std::chrono::seconds(20);
    engine.Connections = a.connections;
    const std::string url = peer.url("/ranged/" + std::to_string(a.size) + "?" + a.query);
    const bool done = fetch(url, dir.str(), "a.bin").Done;
    EXPECT_EQ(done, a.shift >= 0);
    if (done) {
        const std::string want = patternBytes(static_cast<std::size_t>(a.size + a.shift)).substr(a.shift);
        expectFile("a.bin", want);
        EXPECT_EQ(engine.CurrentHead(), want.substr(0, 512));
    } else {
        EXPECT_FALSE(fs::exists(dir.path() / "a.bin"));
        EXPECT_EQ(engine.CurrentSha256(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Misbehaving, HttpAnswerTest,
    ::testing::Values(Answer{"ChangesWhileParallelAndIgnoresIfRange",
                             "etag=1&vary=1&changeat=2&ignoreifrange=1", 8 << 20, 8, 2},
                      Answer{"ShortBodyWithoutLength", "etag=s&body=short", 100000, 8, -1},
                      Answer{"LongBodyWithoutLength", "etag=l&body=long", 100000, 8, -1},
                      Answer{"ExactBodyWithoutLength", "etag=e&body=exact", 100000, 8, 0},
                      Answer{"RangeNotAskedFor", "etag=u&unasked=1", 1000000, 1, -1},
                      Answer{"GzipCodedRanges", "etag=g&gzip=1", 8 << 20, 8, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Extra connections turned away with Retry-After wait that long (capped)
// before they ask again; the download goes on with those it has.
TEST_F(HttpDownloadTest, RetryAfterHoldsForExtraConnections)
{
    engine.RetryAfterCap = std::chrono::milliseconds(1000);
    const std::string path = "/ranged/6291456?etag=w&maxconn=1&retryafter=30&rate=3000000";
    EXPECT_TRUE(fetch(peer.url(path), dir.str(), "w.bin").Done);
    EXPECT_TRUE(file("w.bin") == patternBytes(6291456));
    // A range is asked again a second (the cap) after it was turned away.
    const std::string log = peer.requestsLog();
    std::map<std::string, double> last;
    std::size_t asked = 0;
    for (auto at = log.find("GET " + path + " "); at != std::string::npos;
         at = log.find("GET " + path + " ", at + 1), ++asked) {
        const auto end = log.find("\n\n", at);
        const auto range = log.find("Range: ", at);
        const std::string key = range < end ? log.substr(range, log.find('\n', range) - range) : "";
        const double when = std::stod(log.substr(log.find("At: ", at) + 4));
        if (last.count(key)) {
            EXPECT_GE(when - last[key], 0.95) << key;
        }
        last[key] = when;
    }
    EXPECT_GT(asked, last.size()) << "no connection was turned away";
}

TEST(HttpDownloadNginx, PlainAndChunkedFilesArriveWhole)
{
    NginxServer nginx;
    TempDir dir;
    const std::string data = patternBytes(300000);
    {
        std::ofstream(nginx.root() / "big.bin", std::ios::binary) << data;
        std::ofstream(nginx.root() / "chunked" / "big.txt", std::ios::binary) << data;
    }
    TFetchEngine engine;
    EventRecorder rec(engine);
    engine.Items.Add(TFetchItem{0, nginx.url("/big.bin"), dir.str(), ""});
    engine.Items.Add(TFetchItem{1, nginx.url("/chunked/big.txt"), dir.str(), ""});
    ASSERT_TRUE(runAndWait(engine));
    EXPECT_EQ(rec.events(),
              (Lines{"FileStart 0 0", "FileDone 0 0", "FileStart 1 1", "FileDone 1 1", "CopyDone"}));
    EXPECT_EQ(readFile(dir.path() / "big.bin"), data);
    EXPECT_EQ(readFile(dir.path() / "big.txt"), data);
    const Lines p = rec.progress();
    EXPECT_EQ(p.back(), "2 1 300000 0");
    EXPECT_NE(std::find(p.begin(), p.end(), "1 0 300000 300000"), p.end());
}

TEST(HttpDownloadFtpUrl, AnFtpUrlIsFetchedWithoutAStatus)
{
    FtpServer ftp;
    TempDir dir;
    const std::string data = patternBytes(20000);
    {
        std::ofstream(ftp.root() / "pub.bin", std::ios::binary) << data;
    }
    TFetchEngine engine;
    EventRecorder rec(engine);
    const std::string base = "ftp://127.0.0.1:" + std::to_string(ftp.port());
    engine.Items.Add(TFetchItem{0, base + "/pub.bin", dir.str(), ""});
    engine.Items.Add(TFetchItem{1, base + "/missing.bin", dir.str(), ""});
    ASSERT_TRUE(runAndWait(engine));
    EXPECT_EQ(rec.events(), (Lines{"FileStart 0 0", "FileDone 0 0", "FileStart 1 1",
                                   "URLNotFound " + base + "/missing.bin", "FileDone 1 1", "CopyDone"}));
    EXPECT_EQ(readFile(dir.path() / "pub.bin"), data);
    EXPECT_TRUE(engine.Items.Get(0).Done);
    EXPECT_EQ(rec.progress().back(), "1 0 20000 20000");
}

TEST(HttpDownloadSecurity, CredentialsAreNotForwardedToAnotherHost)
{
    HttpPeer first, second;
    TempDir dir;
    TFetchEngine engine;
    EventRecorder rec(engine);
    const std::string url = "http://user:secret@127.0.0.1:" + std::to_string(first.port()) + "/away/" +
                            std::to_string(second.port()) + "/file/300";
    engine.Items.Add(TFetchItem{0, url, dir.str(), "moved.bin"});
    ASSERT_TRUE(runAndWait(engine));
    EXPECT_TRUE(engine.Items.Get(0).Done);
    EXPECT_EQ(readFile(dir.path() / "moved.bin"), patternBytes(300));
    EXPECT_NE(first.requestsLog().find("Authorization: Basic dXNlcjpzZWNyZXQ="), std::string::npos);
    EXPECT_NE(second.requestsLog().find("GET /file/300 "), std::string::npos);
    EXPECT_EQ(second.requestsLog().find("Authorization"), std::string::npos) << second.requestsLog();
}

TEST(HttpDownloadSecurity, UnverifiedCertificateIsRefused)
{
    HttpPeer tls(HttpPeer::Scheme::HttpsSelfSigned);
    TempDir dir;
    TFetchEngine engine;
    EventRecorder rec(engine);
    engine.Items.Add(TFetchItem{0, tls.url("/file/100"), dir.str(), ""});
    ASSERT_TRUE(runAndWait(engine));
    EXPECT_FALSE(engine.Items.Get(0).Done);
    EXPECT_EQ(rec.events(),
              (Lines{"FileStart 0 0", "URLNotFound " + tls.url("/file/100"), "FileDone 0 0", "CopyDone"}));
    EXPECT_FALSE(fs::exists(dir.path() / "100"));
    EXPECT_EQ(tls.requestsLog(), "");
}

TEST(HttpDownloadMemory, StaysFlatWhateverTheSize)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so the high-water mark says nothing";
#endif
    NginxServer nginx;
    TempDir dir;
    {
        std::ofstream out(nginx.root() / "big.bin", std::ios::binary);
        const std::string block = patternBytes(1 << 20);
        for (int i = 0; i < 96; ++i)
            out << block;
    }
    auto highWater = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stol(line.substr(6));
        return -1L;
    };
    // A small run first, so curl's one-time set-up is not counted.
    TFetchEngine warm;
    warm.Items.Add(TFetchItem{0, nginx.url("/big.bin"), dir.str(), "warm.bin"});
    ASSERT_TRUE(runAndWait(warm));
    fs::remove(dir.path() / "warm.bin");
    const long before = highWater();
    TFetchEngine engine;
    engine.Connections = 16;
    engine.Items.Add(TFetchItem{0, nginx.url("/big.bin"), dir.str(), ""});
    ASSERT_TRUE(runAndWait(engine));
    EXPECT_TRUE(engine.Items.Get(0).Done);
    EXPECT_EQ(fs::file_size(dir.path() / "big.bin"), 96u << 20);
    EXPECT_LT(highWater() - before, 4 * 1024) << "KiB more at the high-water mark after 96 MiB";
}
