// Putting a finished download in place without replacing a file, on the file
// systems users have: with a rename that refuses to replace, with only hard
// links (no such rename: some network and FUSE file systems), and with
// neither (FAT, exFAT). The last two are made here by refusing the system
// calls a file system lacks, with the errors it gives, in a child process.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/embed/engine_downloads.h"

namespace kestrow::host {
namespace {

namespace fs = std::filesystem;

// What the file system lacks: the errors its rename-without-replacing and its
// hard links give (0: it has them).
struct FileSystem {
  const char* name;
  int rename_noreplace_error;
  int link_error;
};

// Makes renameat2 and link/linkat fail as `file_system` says, for this
// process from now on.
bool become(const FileSystem& file_system) {
  auto errno_result = [](int error) -> unsigned {
    return error == 0 ? SECCOMP_RET_ALLOW : SECCOMP_RET_ERRNO | static_cast<unsigned>(error);
  };
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, errno_result(file_system.rename_noreplace_error)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_link, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, errno_result(file_system.link_error)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

enum Outcome { moved = 0, name_taken = 1, failed = 2, no_file_system = 3, filter_not_held = 4 };

// move_without_replacing(from, to) on `file_system`, in a child process.
int move_on(const FileSystem& file_system, const fs::path& from, const fs::path& to) {
  pid_t child = fork();
  if (child == 0) {
    if (!become(file_system)) _exit(no_file_system);
    // The file system is what it should be.
    const fs::path probe = from.parent_path() / "probe";
    if (file_system.link_error != 0 &&
        (::link(from.c_str(), probe.c_str()) == 0 || errno != file_system.link_error))
      _exit(filter_not_held);
    auto placed = move_without_replacing(from, to);
    _exit(!placed ? failed : *placed == Placement::moved ? moved : name_taken);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class DownloadPlacement : public ::testing::TestWithParam<FileSystem> {
 protected:
  void SetUp() override {
    char folder_template[] = "/tmp/kestrow-placement-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    folder_ = folder_template;
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_P(DownloadPlacement, TheWholeFileTakesItsNameAndThePartialFileGoes) {
  const std::string bytes(200000, 'x');
  write(folder_ / ".report.pdf.0a1b2c3d.part", bytes);

  EXPECT_EQ(move_on(GetParam(), folder_ / ".report.pdf.0a1b2c3d.part", folder_ / "report.pdf"),
            moved);

  EXPECT_EQ(read(folder_ / "report.pdf"), bytes);
  EXPECT_FALSE(fs::exists(folder_ / ".report.pdf.0a1b2c3d.part"));
}

TEST_P(DownloadPlacement, AFileThatTookTheNameStaysAsItWas) {
  write(folder_ / ".report.pdf.0a1b2c3d.part", "downloaded");
  write(folder_ / "report.pdf", "the user's own");
  fs::create_symlink(folder_ / "elsewhere", folder_ / "link.pdf");

  EXPECT_EQ(move_on(GetParam(), folder_ / ".report.pdf.0a1b2c3d.part", folder_ / "report.pdf"),
            name_taken);
  // Nor is a link followed to make a file where it points.
  EXPECT_EQ(move_on(GetParam(), folder_ / ".report.pdf.0a1b2c3d.part", folder_ / "link.pdf"),
            name_taken);

  EXPECT_EQ(read(folder_ / "report.pdf"), "the user's own");
  EXPECT_FALSE(fs::exists(folder_ / "elsewhere"));
  EXPECT_EQ(read(folder_ / ".report.pdf.0a1b2c3d.part"), "downloaded");
}

INSTANTIATE_TEST_SUITE_P(FileSystems, DownloadPlacement,
                         ::testing::Values(FileSystem{"with_rename_noreplace", 0, 0},
                                           FileSystem{"with_hard_links_only", EINVAL, 0},
                                           FileSystem{"without_either_fat", EINVAL, EPERM},
                                           FileSystem{"without_either_other_device", EINVAL, EXDEV},
                                           FileSystem{"without_either_no_support", EINVAL,
                                                      EOPNOTSUPP}),
                         [](const ::testing::TestParamInfo<FileSystem>& case_info) {
                           return std::string(case_info.param.name);
                         });

}  // namespace
}  // namespace kestrow::host
