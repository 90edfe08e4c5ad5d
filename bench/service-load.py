#!/usr/bin/env python3
"""Load, slow clients, pipelining, stopping and a blocked log against regeo-service.

Usage: bench/service-load.py [--old]   (build first: scripts/setup.sh; needs ab from
apache2-utils and python3, which it installs with apt when missing)

Every phase starts a fresh service on a port the system gives and reads the port from
the line the service prints. With --old, the service as it was before the move to an
event-driven server (the cpp-httplib one, rebuilt from git history with Debian's
libcpp-httplib-dev) is measured in the same run, for the throughput figures.
"""
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVICE = os.path.join(ROOT, 'build', 'regeo-service')
QUERY = '/regeocoding?l=33.221934158969795,120.42039060875399&type=010'
OLD_COMMIT = 'a1a7a7a'  # the last commit with the cpp-httplib service
DESCRIPTORS = 20000


def raise_descriptor_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(DESCRIPTORS, hard), hard))


def ensure_tools():
    missing = [p for p, tool in (('apache2-utils', 'ab'),) if not shutil.which(tool)]
    if missing:
        sudo = [] if os.geteuid() == 0 else ['sudo']
        subprocess.run(sudo + ['apt-get', 'install', '-y', '-q'] + missing, check=True)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Service:
    def __init__(self, program=SERVICE, stderr=None):
        self.log = tempfile.TemporaryFile()
        # The old service printed port 0 for --port 0: it is given a free port instead.
        port = '0' if program == SERVICE else str(free_port())
        self.process = subprocess.Popen([program, '--port', port], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        preexec_fn=raise_descriptor_limit)
        line = b''
        while b'listening on' not in line:
            line = self.process.stderr.readline()
            if not line:
                raise RuntimeError('service did not start')
        self.port = int(re.search(rb'127\.0\.0\.1:(\d+)', line).group(1)) if port == '0' else int(port)
        if stderr == 'blocked':
            self.reader = None  # nobody reads the pipe from here on
        else:
            self.reader = threading.Thread(target=lambda: shutil.copyfileobj(self.process.stderr, self.log), daemon=True)
            self.reader.start()

    def stop(self):
        start = time.monotonic()
        self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = None
        return time.monotonic() - start, code


def ab(port, requests, concurrency, keep_alive=False):
    args = ['ab', '-q', '-n', str(requests), '-c', str(concurrency), '-s', '30', '-r']
    if keep_alive:
        args.append('-k')
    out = subprocess.run(args + ['http://127.0.0.1:%d%s' % (port, QUERY)], capture_output=True, text=True,
                         preexec_fn=raise_descriptor_limit).stdout

    def number(pattern, default=None):
        m = re.search(pattern, out)
        return float(m.group(1)) if m else default

    return {
        'complete': int(number(r'Complete requests:\s+(\d+)', 0)),
        'failed': int(number(r'Failed requests:\s+(\d+)', 0)),
        'non2xx': int(number(r'Non-2xx responses:\s+(\d+)', 0)),
        'rate': number(r'Requests per second:\s+([\d.]+)', 0.0),
        'p50': number(r'\s50%\s+(\d+)'),
        'p99': number(r'\s99%\s+(\d+)'),
        'max': number(r'100%\s+(\d+)'),
        'ok': 'Complete requests' in out,
    }


def show(name, r):
    answered = r['complete'] - r['failed']
    print('  %-46s %7.0f req/s  p50 %s ms  p99 %s ms  max %s ms  failed %d  non-2xx %d  unanswered %d'
          % (name, r['rate'], r['p50'], r['p99'], r['max'], r['failed'], r['non2xx'],
             r['requested'] - answered))


def run_ab(port, requests, concurrency, keep_alive=False):
    r = ab(port, requests, concurrency, keep_alive)
    r['requested'] = requests
    return r


class SlowClients:
    """bench/slow_clients: COUNT connections held open, half silent and half dripping a
    byte a second, each opened again as soon as the service closes it."""

    def __init__(self, port, count):
        self.process = subprocess.Popen([os.path.join(ROOT, 'build', 'bench', 'slow_clients'), str(port), str(count)],
                                        stdout=subprocess.PIPE, text=True, preexec_fn=raise_descriptor_limit)
        self.stats = {'open': 0, 'closed': 0, 'refused': 0}
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            m = re.match(r'open (\d+) closed (\d+) refused (\d+)', line)
            if m:
                self.stats = {'open': int(m.group(1)), 'closed': int(m.group(2)), 'refused': int(m.group(3))}

    def wait_open(self, count, timeout=30):
        deadline = time.monotonic() + timeout
        while self.stats['open'] < count and time.monotonic() < deadline:
            time.sleep(0.1)
        return self.stats['open']

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=30)
        self.reader.join(timeout=5)


def pipelined(port, count):
    with socket.create_connection(('127.0.0.1', port)) as s:
        requests = b''.join(b'GET /regeocoding?l=%d.5,%d.5&type=010 HTTP/1.1\r\nHost: x\r\n\r\n' % (20 + i % 30, 90 + i % 40)
                            for i in range(count))
        s.sendall(requests + b'GET /end HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n')
        data = b''
        while True:
            chunk = s.recv(1 << 16)
            if not chunk:
                break
            data += chunk
    return data.count(b'HTTP/1.1 200 OK'), data.rstrip().endswith(b'{"error":"not found"}')


def build_old():
    out = os.path.join(ROOT, 'build', 'bench-old')
    os.makedirs(out, exist_ok=True)
    program = os.path.join(out, 'regeo-service-old')
    if os.path.exists(program):
        return program
    if subprocess.run(['dpkg-query', '-W', 'libcpp-httplib-dev'], capture_output=True).returncode != 0:
        sudo = [] if os.geteuid() == 0 else ['sudo']
        subprocess.run(sudo + ['apt-get', 'install', '-y', '-q', 'libcpp-httplib-dev'], check=True)
    source = os.path.join(out, 'main.cpp')
    with open(source, 'wb') as f:
        f.write(subprocess.run(['git', '-C', ROOT, 'show', OLD_COMMIT + ':service/main.cpp'], check=True,
                               capture_output=True).stdout)
    places = os.path.join(ROOT, 'service', 'places.cpp')
    flags = subprocess.run(['pkg-config', '--cflags', '--libs', 'cpp-httplib', 'geographiclib'], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(['g++', '-O2', '-std=c++17', '-I', os.path.join(ROOT, 'service'),
                    '-DREGEO_SOURCE_PLACES="%s"' % os.path.join(ROOT, 'service', 'data', 'places.tsv'),
                    '-DREGEO_INSTALLED_PLACES="none"', source, places, '-o', program, '-pthread'] + flags, check=True)
    return program


def main():
    ensure_tools()
    raise_descriptor_limit()
    print('regeo-service under load, %d cores, descriptor limit %d' % (os.cpu_count(),
                                                                      resource.getrlimit(resource.RLIMIT_NOFILE)[0]))

    print('Throughput at concurrency 50 (20,000 requests):')
    runs = [('event-driven service', SERVICE)]
    if '--old' in sys.argv:
        runs.append(('old thread-per-connection service', build_old()))
    for name, program in runs:
        service = Service(program)
        show(name, run_ab(service.port, 20000, 50))
        show(name + ', keep-alive', run_ab(service.port, 20000, 50, keep_alive=True))
        if program == SERVICE:  # the old one keeps an HTTP/1.0 client waiting 5 s a request
            show(name + ', one client, keep-alive', run_ab(service.port, 20000, 1, keep_alive=True))
        service.stop()

    print('Concurrency 1000 (100,000 requests):')
    service = Service()
    show('without keep-alive', run_ab(service.port, 100000, 1000))
    show('with keep-alive', run_ab(service.port, 100000, 1000, keep_alive=True))
    service.stop()

    print('10,000 slow connections (half idle, half dripping a byte a second) beside 20,000 requests at c=50:')
    service = Service()
    slow = SlowClients(service.port, 10000)
    print('  slow connections open: %d' % slow.wait_open(10000))
    show('requests beside them', run_ab(service.port, 20000, 50))
    show('requests beside them, keep-alive', run_ab(service.port, 20000, 50, keep_alive=True))
    time.sleep(4)  # past the request deadline: every slow connection has been closed once
    print('  slow connections closed by the service so far: %d; refused at connect: %d; open: %d'
          % (slow.stats['closed'], slow.stats['refused'], slow.stats['open']))
    seconds, code = service.stop()
    print('  SIGTERM with %d slow connections open: exit %s after %.3f s' % (slow.stats['open'], code, seconds))
    slow.stop()

    print('Pipelining:')
    service = Service()
    answered, in_order = pipelined(service.port, 1000)
    print('  1000 pipelined requests on one connection: %d answered, the last one last: %s' % (answered, in_order))
    service.stop()

    print('A log nobody reads (standard error a pipe left full):')
    service = Service(stderr='blocked')
    show('20,000 requests at c=50', run_ab(service.port, 20000, 50))
    seconds, code = service.stop()
    print('  SIGTERM: exit %s after %.3f s' % (code, seconds))


if __name__ == '__main__':
    main()
