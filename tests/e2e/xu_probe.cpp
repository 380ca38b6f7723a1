// Bring-up check of the end-to-end run: asks uvcvideo, on each capture node, for the
// extension unit's GET_INFO, and prints the node and the answer of the first that has one.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
        uvc_xu_control_query query{};
        query.unit = static_cast<uint8_t>(unit);
        query.selector = 1;
        query.query = UVC_GET_INFO;
        query.size = 1;
        query.data = &info;
        const int result = ::ioctl(fd, UVCIOC_CTRL_QUERY, &query);
        const int err = errno;
        ::close(fd);
        if (result == 0) {
            std::printf("%s unit %d info 0x%02x\n", argv[i], unit, info);
            return info == 0x03 ? 0 : 1;
        }
        std::fprintf(stderr, "%s: %s\n", argv[i], std::strerror(err));
    }
    return 1;
}
