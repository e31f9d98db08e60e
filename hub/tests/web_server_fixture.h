// A real web server on 127.0.0.1 for the download and policy tests: the
// Python server of data/policy/web_server.py with a throw-away certificate
// authority made by openssl (and a second authority the client does not
// trust). The server is started by the test and stopped with it.
#pragma once
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_root.h"

namespace policytest {

// Certificates, made once per test binary in a folder of its own.
struct Authorities {
  std::string dir;
  std::string trustedCa;  // signed the server's certificate
  std::string otherCa;    // an authority nobody chose
  std::string serverCert, serverKey;
  bool ok = false;
};

// Made once and shared by the test processes of a build (they run in
// parallel): made in a folder of their own, then renamed into place; a
// process that loses the race takes the winner's. A new set each day.
inline const Authorities& TestAuthorities() {
  static Authorities a = [] {
    Authorities r;
#ifdef TOV_OUTPUT_DIR
    std::string base = TOV_OUTPUT_DIR;
#else
    std::string base = "/tmp";
#endif
    char day[16];
    time_t now = time(nullptr);
    strftime(day, sizeof day, "%Y%m%d", gmtime(&now));
    r.dir = base + "/test-pki-" + day;
    r.trustedCa = r.dir + "/ca.pem";
    r.otherCa = r.dir + "/other-ca.pem";
    r.serverCert = r.dir + "/server.pem";
    r.serverKey = r.dir + "/server.key";
    if (std::filesystem::exists(r.serverCert)) {
      r.ok = true;
      return r;
    }
    std::string pattern = base + "/test-pki-new.XXXXXX";
    if (!mkdtemp(pattern.data())) return r;
    const std::string d = pattern;
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    std::string script =
        "cd '" + d + "' && "
        "openssl req -x509" + ec + " -keyout ca.key -out ca.pem -days 3 -subj /CN=Test-Root-A "
        "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign && "
        "openssl req -x509" + ec + " -keyout other-ca.key -out other-ca.pem -days 3 -subj /CN=Test-Root-B "
        "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign && "
        "openssl req" + ec + " -keyout server.key -out server.csr -subj /CN=127.0.0.1 && "
        "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > ext && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3 -extfile ext "
        "-out server.pem";
    bool made = tovtest::RunShell("(" + script + ") >/dev/null 2>&1") == 0;
    if (!made || rename(d.c_str(), r.dir.c_str()) != 0) std::filesystem::remove_all(d);
    r.ok = std::filesystem::exists(r.serverCert);
    return r;
  }();
  return a;
}

// Installs `pem` as the machine's trusted roots of the current system root.
inline void TrustRoots(const std::string& rootPath, const std::string& pem) {
  std::filesystem::create_directories(rootPath + "/certificates");
  std::filesystem::copy_file(pem, rootPath + "/certificates/roots.pem",
                             std::filesystem::copy_options::overwrite_existing);
}

class WebServer {
 public:
  WebServer() {
    char pattern[] = "/tmp/tovweb.XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    std::filesystem::create_directory(dir_ + "/docs");
    const Authorities& a = TestAuthorities();
    if (!a.ok) return;
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::string script = tovtest::DataFile("policy/web_server.py");
      std::string docs = dir_ + "/docs", log = dir_ + "/log";
      execlp("python3", "python3", "-I", script.c_str(), docs.c_str(), a.serverCert.c_str(), a.serverKey.c_str(),
             log.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // The server prints "<pid> <port>" once it listens (a blocking read).
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    std::istringstream in(line);
    long pid = 0;
    in >> pid >> port_;
  }
  ~WebServer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  std::u16string Url(const std::string& scheme, const std::string& path) const {
    std::string s = scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    return std::u16string(s.begin(), s.end());
  }
  void Put(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(dir_ + "/docs/" + name).parent_path());
    std::ofstream(dir_ + "/docs/" + name, std::ios::binary) << bytes;
  }
  // The requests answered so far, one line each.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(dir_ + "/log");
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace policytest
