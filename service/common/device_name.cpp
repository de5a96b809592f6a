#include "device_name.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <unistd.h>
#include <vector>

namespace {

// Links followed for one name at most, as the kernel does.
const int kMaxLinks = 40;

bool only_root_may_change(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Puts the components of path on the stack, the first one on top.
void push_components(std::vector<std::string>& stack, const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    stack.insert(stack.end(), parts.rbegin(), parts.rend());
}

bool read_link(const std::string& path, std::string& target)
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), buffer, sizeof(buffer));
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer))
        return false;
    target.assign(buffer, static_cast<size_t>(length));
    return true;
}

// Walks the components of name from the root, following links; resolved is
// the path reached ("" for the root). Each directory is checked before
// anything in it is looked at; ".." goes back to a directory checked before.
bool walk(const std::string& name, std::string& resolved)
{
    std::vector<std::string> pending;
    push_components(pending, name);
    int links = 0;
    struct stat st;
    if (lstat("/", &st) != 0 || !only_root_may_change(st))
        return false;
    while (!pending.empty()) {
        const std::string part = pending.back();
        pending.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            resolved.erase(std::min(resolved.rfind('/'), resolved.size()));
            continue;
        }
        const std::string path = resolved + "/" + part;
        if (path.size() >= PATH_MAX || lstat(path.c_str(), &st) != 0)
            return false;
        if (S_ISLNK(st.st_mode)) {
            std::string target;
            if (++links > kMaxLinks || !read_link(path, target))
                return false;
            if (target[0] == '/')
                resolved.clear();
            push_components(pending, target);
            continue;
        }
        if (!pending.empty() && !only_root_may_change(st))
            return false;
        resolved = path;
    }
    return true;
}

} // namespace

std::string resolve_device_name(const std::string& name)
{
    if (name.compare(0, 5, "/dev/") != 0 || name.size() >= PATH_MAX || name.find('\0') != std::string::npos)
        return std::string();
    std::string resolved;
    struct stat st;
    if (!walk(name, resolved) || resolved.compare(0, 5, "/dev/") != 0 || lstat(resolved.c_str(), &st) != 0
        || !S_ISBLK(st.st_mode))
        return std::string();
    return resolved;
}
