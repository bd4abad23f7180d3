#include <cerrno>

#include "runtime/process/process.h"

namespace dos {

int dosErrorFromErrno(int hostErrno, bool writing) {
    switch (hostErrno) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
            return ERROR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case EEXIST:
            return ERROR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ERROR_DISK_WRITE;
        case ENOMEM:
            return ERROR_HEAP_OVERFLOW;
        default:
            return writing ? ERROR_DISK_WRITE : ERROR_DISK_READ;
    }
}

}  // namespace dos
