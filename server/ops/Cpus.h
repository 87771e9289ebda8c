#pragma once

#include <string>

namespace kestrune::server {

// CPUs this process may use: those of its affinity mask, fewer when its cgroup's CPU quota
// allows less (cgroup v2 cpu.max or v1 cpu.cfs_quota_us, rounded up); at least 1.
int UsableCpus();
// The same from given texts, for tests: a cpu.max line ("max 100000", "150000 100000") or the
// v1 quota and period ("-1", "100000").
int CpusFromQuota(int affinity, const std::string& cpuMax, const std::string& v1Quota, const std::string& v1Period);

}  // namespace kestrune::server
