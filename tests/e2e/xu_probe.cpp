// Bring-up check of the end-to-end run: asks uvcvideo, on each capture node, for the
// extension unit's GET_INFO; on the first node that answers, times register reads (a SET_CUR
// and a GET_CUR each) through the driver. Prints "NODE unit N info 0xNN" and
// "round_trip_ms X" (one request).
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kReads = 200;

int Query(int fd, int unit, uint8_t query, uint8_t* data, uint16_t size) {
    uvc_xu_control_query q{};
    q.unit = static_cast<uint8_t>(unit);
    q.selector = 1;
    q.query = query;
    q.size = size;
    q.data = data;
    return ::ioctl(fd, UVCIOC_CTRL_QUERY, &q);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: xu-probe UNIT NODE...\n");
        return 2;
    }
    const int unit = std::atoi(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int fd = ::open(argv[i], O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        uint8_t info = 0;
        if (Query(fd, unit, UVC_GET_INFO, &info, 1) != 0) {
            std::fprintf(stderr, "%s: %s\n", argv[i], std::strerror(errno));
            ::close(fd);
            continue;
        }
        std::printf("%s unit %d info 0x%02x\n", argv[i], unit, info);
        // The controller's chip id register, read as the updater reads it.
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < kReads; ++n) {
            uint8_t address[4] = {0x1F, 0x10, 0x00, 0xFF}, value[4] = {};
            if (Query(fd, unit, UVC_SET_CUR, address, 4) != 0 ||
                Query(fd, unit, UVC_GET_CUR, value, 4) != 0 || value[2] != 0x16) {
                std::fprintf(stderr, "%s: register read %d failed\n", argv[i], n);
                ::close(fd);
                return 1;
            }
        }
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("round_trip_ms %.3f\n", took.count() / (2 * kReads));
        ::close(fd);
        return info == 0x03 ? 0 : 1;
    }
    return 1;
}
