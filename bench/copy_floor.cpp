// The least file work a lock of small pictures stored whole can do, as a
// yardstick for the batch lock and unlock: for every .jpg and .gif picture
// of a folder, read it once, write it under a tile-like numeric name into a
// subfolder and into a backup folder, and write two small texts beside it
// (a page script of about 1.7 KB and a page of about 150 bytes). Nothing is
// flushed to disk and nothing is removed.
//   copy_floor SITEFOLDER BACKUPFOLDER

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool readAll(const std::string& path, std::string& bytes)
{
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info {};
    if (::fstat(in, &info) != 0) {
        ::close(in);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto got = ::read(in, bytes.data() + done, bytes.size() - done);
        if (got <= 0) {
            ::close(in);
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return ::close(in) == 0;
}

bool writeAll(const std::string& path, const std::string& bytes)
{
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto put = ::write(out, bytes.data() + done, bytes.size() - done);
        if (put <= 0) {
            ::close(out);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return ::close(out) == 0;
}

bool isPicture(const std::string& name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::string extension = name.substr(dot);
    return extension == ".jpg" || extension == ".gif";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: copy_floor SITEFOLDER BACKUPFOLDER\n");
        return 2;
    }
    const std::string site = argv[1], backups = argv[2];
    const std::string tiles = site + "/Tavrelfiles";
    if ((::mkdir(tiles.c_str(), 0777) != 0 && errno != EEXIST)
        || (::mkdir(backups.c_str(), 0777) != 0 && errno != EEXIST)) {
        std::perror("copy_floor: mkdir");
        return 1;
    }
    std::vector<std::string> names;
    DIR* folder = ::opendir(site.c_str());
    if (!folder) {
        std::perror(site.c_str());
        return 1;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (isPicture(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    ::closedir(folder);

    const std::string script(1700, 'S'), page(150, 'P');
    std::string bytes;
    unsigned long long number = 0;
    for (const auto& name : names) {
        // A 64-digit name, as a picture stored whole gets.
        char tileName[80];
        std::snprintf(tileName, sizeof tileName, "%032llu%032llu", ++number, 7777777777777777ull);
        const std::string picture = site + "/" + name;
        const std::string extension = name.substr(name.rfind('.'));
        if (!readAll(picture, bytes) || !writeAll(tiles + "/" + tileName + extension, bytes)
            || !writeAll(backups + "/" + name, bytes) || !writeAll(picture + ".JS", script)
            || !writeAll(picture + ".htm", page)) {
            std::fprintf(stderr, "copy_floor: %s: %s\n", picture.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
