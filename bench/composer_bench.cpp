// The composer's base64 step on a 30 KB attachment (the file read and
// turned into 76-character lines, as Compose writes them) against the same
// file read whole and encoded by OpenSSL's block encoder, 57 bytes a line,
// each line followed by CR LF. Goal: within twice the baseline's time.
#include <openssl/evp.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/atomic_file.h"
#include "platform/text.h"
#include "postdesk/mail/composer.h"
#include "ratio.h"

namespace {

constexpr size_t kAttachmentSize = 30 * 1024;

struct Attachment {
    Attachment() {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/composer-bench-XXXXXX";
        // mkdtemp replaces the six X's in the buffer it is given, which is why the pattern is a
        // modifiable string and not a literal.
        dir = ::mkdtemp(pattern.data());
        path = dir + "/attachment.bin";
        std::string bytes;
        // The cast keeps the low eight bits, giving 17, 148, 23 and so on. As 131 is odd, each run
        // of 256 bytes holds every byte value once, so the input is varied yet the same in every
        // run.
        for (size_t i = 0; i < kAttachmentSize; ++i) bytes += static_cast<char>(i * 131 + 17);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a benchmark reads the file.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~Attachment() { std::filesystem::remove_all(dir); }
    std::string dir, path;
};

// Built on the first call and shared by both benchmarks, so they read the same file; its
// destructor removes the folder at exit.
const Attachment& TheAttachment() {
    static const Attachment attachment;
    return attachment;
}

void BM_EncodeFileBase64(benchmark::State& state) {
    const std::u16string path = platform::Utf8ToUtf16(TheAttachment().path);
    for (auto _ : state) {
        std::string out;
        if (!postdesk::EncodeFileBase64(path, out)) state.SkipWithError("encoding failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the raw attachment bytes, not the longer encoded text, as the baseline does, so the
    // two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kAttachmentSize));
}
BENCHMARK(BM_EncodeFileBase64);

void BM_OpenSslEncodeBlock(benchmark::State& state) {
    const std::string& path = TheAttachment().path;
    for (auto _ : state) {
        platform::Result<std::string> bytes = platform::ReadWholeFile(path);
        if (!bytes) state.SkipWithError("reading failed");
        const auto* in = reinterpret_cast<const unsigned char*>(bytes->data());
        // 57 bytes encode to 76 characters, plus CR LF makes 78 a line. The extra 80 cover a short
        // last line and the terminating NUL: 30720 bytes make 538 full lines and one of 54 bytes,
        // 41964 + 74 = 42038 characters in a buffer of 42044.
        std::string out(bytes->size() / 57 * 78 + 80, '\0');
        auto* o = reinterpret_cast<unsigned char*>(out.data());
        size_t used = 0;
        for (size_t i = 0; i < bytes->size(); i += 57) {
            int n = static_cast<int>(std::min<size_t>(57, bytes->size() - i));
            // EVP_EncodeBlock also writes a NUL but leaves it out of the returned length, so the
            // CR lands on top of it. Since 57 is a multiple of three, padding can only appear on
            // the last line.
            used += size_t(EVP_EncodeBlock(o + used, in + i, n));
            o[used++] = '\r';
            o[used++] = '\n';
        }
        out.resize(used);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kAttachmentSize));
}
BENCHMARK(BM_OpenSslEncodeBlock);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_EncodeFileBase64", "BM_OpenSslEncodeBlock", 2.0}});
}
