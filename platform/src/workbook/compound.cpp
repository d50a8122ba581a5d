// The OLE2 compound-document container through libgsf: the workbook's records live in one
// stream of it.

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/textfile.h"
#include "platform/workbook.h"
#include "workbook/biff.h"

namespace platform {

namespace {

// Deleter for libgsf objects held in GPtr: it drops one GObject reference and skips null, so a
// GPtr left empty after a failed create destroys harmlessly.
struct Unref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, Unref>;

// Runs gsf_init once per process. The function-local static is initialized exactly once, even when
// several threads arrive together. Both entry points below call this before any other libgsf call.
void initOnce() {
    static const bool done = [] {
        gsf_init();
        return true;
    }();
    (void)done;
}

}  // namespace

// Reads the whole file into memory, opens it as an OLE2 container, and copies the named child
// stream into *bytes. Failures to open or read the file come from fileError. A file that isn't a
// container, a missing stream, or a stream of odd size each give a format error naming the path.
Status readCompoundStream(const QString& path, const QString& streamName, QByteArray* bytes) {
    initOnce();
    QFile f(path);
    // Cleared so that any errno seen afterwards was set by this open or read.
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) return fileError(f, path);
    const QByteArray file = f.readAll();
    if (f.error() != QFileDevice::NoError) return fileError(f, path);

    // FALSE leaves the buffer owned by `file`. Because `file` is declared before `input`, it is
    // destroyed after it, so the buffer outlives every reader of it.
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(file.constData()),
                                              file.size(), FALSE));
    GError* gerr = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &gerr));
    if (!ole) {
        if (gerr) g_error_free(gerr);
        return biff::formatError(QStringLiteral("Not an Excel workbook: ") + path);
    }
    GPtr<GsfInput> stream(gsf_infile_child_by_name(ole.get(), streamName.toUtf8().constData()));
    if (!stream) return biff::formatError(QStringLiteral("Not an Excel 97-2003 workbook: ") + path);
    const gsf_off_t size = gsf_input_size(stream.get());
    // The limit is 1 << 30 bytes, 1 GiB. A negative size also counts as damage.
    if (size < 0 || size > (gsf_off_t{1} << 30))
        return biff::formatError(QStringLiteral("Damaged workbook: ") + path);
    bytes->resize(static_cast<qsizetype>(size));
    // The read fills the already sized buffer in place. An empty stream skips the read and returns
    // an empty array.
    if (size > 0 && !gsf_input_read(stream.get(), static_cast<size_t>(size),
                                    reinterpret_cast<guint8*>(bytes->data())))
        return biff::formatError(QStringLiteral("Damaged workbook: ") + path);
    return {};
}

Status writeCompoundFile(const QString& path, const QString& streamName, const QByteArray& bytes) {
    initOnce();
    // The container is written straight into the file beside the old one, which takes its
    // place only when complete.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        QFile probe(path);
        return fileError(probe, path);
    }
    auto failed = [&](int error) {
        file.cancelWriting();
        errno = error;
        QFile probe(path);
        return fileError(probe, path);
    };
    // libgsf gets a duplicate descriptor wrapped in its own FILE. Closing that FILE therefore
    // leaves QSaveFile's descriptor open, and commit still needs it.
    const int fd = ::dup(file.handle());
    FILE* stream = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!stream) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        return failed(error);
    }
    bool ok = false;
    {
        // FALSE hands the FILE to the sink, so closing the sink closes the stream.
        GPtr<GsfOutput> sink(gsf_output_stdio_new_FILE(path.toUtf8().constData(), stream, FALSE));
        GPtr<GsfOutfile> ole(sink ? gsf_outfile_msole_new(sink.get()) : nullptr);
        GPtr<GsfOutput> child(
            ole ? gsf_outfile_new_child(ole.get(), streamName.toUtf8().constData(), FALSE)
                : nullptr);
        // Each step is written as `step && ok`, so every close still runs after an earlier failure
        // and no object is left open.
        ok = child && gsf_output_write(child.get(), static_cast<size_t>(bytes.size()),
                                       reinterpret_cast<const guint8*>(bytes.constData()));
        ok = child && gsf_output_close(child.get()) && ok;
        ok = ole && gsf_output_close(GSF_OUTPUT(ole.get())) && ok;
        // Closing the container closes its sink, and the sink the stream.
        if (sink && !gsf_output_is_closed(sink.get())) ok = gsf_output_close(sink.get()) && ok;
        // With no sink, nothing owns the FILE, so it is closed here.
        if (!sink) ::fclose(stream);
    }
    // libgsf need not set errno, so EIO stands in when it is zero.
    if (!ok) return failed(errno ? errno : EIO);
    // Only a successful commit replaces the file at path. Any earlier return leaves the old file
    // untouched.
    if (!file.commit()) {
        QFile probe(path);
        return fileError(probe, path);
    }
    return {};
}

}  // namespace platform
