/*
 * Works out how many CPUs the process may really use, so that a container with a quota is not
 * taken for the whole machine. UsableCpus collects the affinity count and the quota texts of both
 * cgroup versions, and CpusFromQuota reduces them to one number. A file that cannot be read
 * becomes an empty string, which counts as no limit.
 */
#include "server/ops/Cpus.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

namespace kestrune::server {

namespace {

std::string FirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The process's own cgroup v2 folder, from /proc/self/cgroup's "0::/path" line.
std::string CgroupV2Folder() {
    std::ifstream file("/proc/self/cgroup");
    std::string line;
    while (std::getline(file, line))
        if (line.rfind("0::", 0) == 0) return "/sys/fs/cgroup" + line.substr(3);
    return "/sys/fs/cgroup";
}

// The cgroup v1 folder of the cpu controller ("N:cpu,cpuacct:/path"), or the controller's root.
std::string CgroupV1CpuFolder() {
    std::ifstream file("/proc/self/cgroup");
    std::string line;
    while (std::getline(file, line)) {
        std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        std::string names = line.substr(first + 1, second - first - 1);
        // Commas at both ends allow a whole-name match: ",cpu,cpuacct," contains ",cpu," but
        // ",cpuset," does not.
        std::string controllers(1, ',');
        controllers.append(names).push_back(',');
        if (controllers.find(",cpu,") == std::string::npos) continue;
        std::string folder = "/sys/fs/cgroup/";
        folder.append(names).append(line, second + 1, std::string::npos);
        // The listed path may not be visible under this mount, so it is used only if its quota
        // file opens.
        if (std::ifstream(folder + "/cpu.cfs_quota_us")) return folder;
    }
    return "/sys/fs/cgroup/cpu";
}

// Returns 0 for no limit, as with the v1 quota of -1. Otherwise it rounds up: 150000 / 100000 is
// 1.5 and gives 2.
int QuotaCpus(double quota, double period) {
    if (quota <= 0 || period <= 0) return 0;
    return std::max(1, static_cast<int>(std::ceil(quota / period)));
}

}  // namespace

// Both versions are applied and the lowest count wins: affinity 4 with "150000 100000" gives 2.
// Text that is not a number is ignored.
int CpusFromQuota(int affinity, const std::string& cpuMax, const std::string& v1Quota, const std::string& v1Period) {
    int cpus = std::max(1, affinity);
    std::istringstream v2(cpuMax);
    std::string quota;
    double period = 0;
    // The quota is read as a string because it may be the word "max".
    if (v2 >> quota >> period && quota != "max") {
        try {
            if (int limited = QuotaCpus(std::stod(quota), period)) cpus = std::min(cpus, limited);
        } catch (const std::exception&) {
        }
    }
    try {
        if (!v1Quota.empty() && !v1Period.empty())
            if (int limited = QuotaCpus(std::stod(v1Quota), std::stod(v1Period))) cpus = std::min(cpus, limited);
    } catch (const std::exception&) {
    }
    return cpus;
}

int UsableCpus() {
    int affinity = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) affinity = CPU_COUNT(&set);
    // Used when the mask could not be read; hardware_concurrency may itself return 0, hence the
    // floor of 1.
    if (affinity <= 0) affinity = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string folder = CgroupV2Folder();
    std::string v1 = CgroupV1CpuFolder();
    return CpusFromQuota(affinity, FirstLine(folder + "/cpu.max"), FirstLine(v1 + "/cpu.cfs_quota_us"),
                         FirstLine(v1 + "/cpu.cfs_period_us"));
}

}  // namespace kestrune::server
