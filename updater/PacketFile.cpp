/*
 * Streams a downloaded packet into a unique temporary file beside its destination, counting and
 * hashing every byte. commit flushes the file, closes it and installs it with mode 0600; otherwise
 * the temporary file is removed. PacketSink drives it from HTTP callbacks: a file is opened only
 * for status 200, and the body is fed in blocks of 2048 bytes. The destructor discards anything
 * not committed.
 */
#include "updater/PacketFile.h"

#include "base/files/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

PacketFile::PacketFile(std::string path) : m_path(std::move(path)) {}

PacketFile::~PacketFile()
{
    discard();
}

bool PacketFile::open()
{
    // mkostemp replaces the six X's in place, hence the mutable buffer; O_CLOEXEC keeps the
    // descriptor out of child processes.
    m_tempPath = m_path + ".XXXXXX";
    m_fd = ::mkostemp(m_tempPath.data(), O_CLOEXEC);
    if (m_fd < 0)
        m_tempPath.clear();
    return m_fd >= 0;
}

bool PacketFile::write(const char* data, std::size_t size)
{
    // Size and digest count every byte received, even after a failed write.
    m_size += static_cast<std::int64_t>(size);
    m_digest.update(data, size);
    // The failure flag is sticky: once a write fails, later blocks skip the disk and return false.
    if (!m_writeFailed && !WriteAll(m_fd, data, size))
        m_writeFailed = true;
    return !m_writeFailed;
}

bool PacketFile::commit()
{
    if (m_fd < 0)
        return false;
    bool ok = !m_writeFailed && ::fsync(m_fd) == 0;
    // close is evaluated before ok, so the descriptor is closed even when a write or fsync failed.
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    // Not executable yet: it is made so only once it passed the list's checks.
    if (ok && InstallFile(m_tempPath, m_path, 0600)) {
        m_committed = true;
        // The path is cleared so the destructor's discard has nothing left to unlink.
        m_tempPath.clear();
        return true;
    }
    // discard unlinks the temporary file; the descriptor is already closed.
    discard();
    return false;
}

void PacketFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

bool PacketSink::onReply(long status, long long contentLength)
{
    // Status and length are stored before the check so the caller can report a refused reply.
    m_status = status;
    m_contentLength = contentLength;
    if (status != 200)
        return false;
    return m_file.open();
}

bool PacketSink::onBody(const char* data, std::size_t size)
{
    constexpr std::size_t kBlock = 2048;
    while (size > 0) {
        std::size_t block = std::min(size, kBlock);
        // The callback sees each block's size before it is written.
        m_onBlock(block);
        if (!m_file.write(data, block))
            return false;
        data += block;
        size -= block;
    }
    return true;
}
