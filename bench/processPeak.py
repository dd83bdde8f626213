"""Runs a command and says, on one line, its wall time in seconds, its own
peak memory (the kernel's VmHWM of that process, read every 20 ms) and the
peak /usr/bin/time -v reports for it (the larger of its own and that of its
largest child: for cardmake, a game's run) in kilobytes. The command's
output goes to OUTPUT.

    python3 bench/processPeak.py OUTPUT COMMAND...
"""
import resource
import subprocess
import sys
import time

start = time.time()
with open(sys.argv[1], 'wb') as output:
    process = subprocess.Popen(sys.argv[2:], stdout=output, stderr=subprocess.DEVNULL)
    own = 0
    while process.poll() is None:
        try:
            with open(f'/proc/{process.pid}/status') as status:
                for line in status:
                    if line.startswith('VmHWM:'):
                        own = max(own, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(0.02)
wall = time.time() - start
children = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(f'{wall:.2f} {own} {max(own, children)}')
sys.exit(process.returncode)
