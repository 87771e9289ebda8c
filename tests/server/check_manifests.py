#!/usr/bin/python3
"""The fleet's manifests parse, and what they tell the cluster is what the server does: the image the
container script builds, one named port per match at the ports the server binds, and probes on paths
its admin port answers. Each server role of the manifests is started here with the manifest's own
arguments (on loopback, on free ports) and its probes are asked."""
import re
import subprocess
import sys
import time
import urllib.request
from pathlib import Path

import yaml

server, deploy, version = sys.argv[1], Path(sys.argv[2]), sys.argv[3]
problems = []


def check(ok, message):
    if not ok:
        problems.append(message)


def documents(name):
    with open(deploy / "agones" / name, encoding="utf-8") as file:
        return [d for d in yaml.safe_load_all(file) if d]


def option(args, flag):
    return args[args.index(flag) + 1] if flag in args else None


def run_role(args, expect_matches):
    """Starts the server with the manifest's arguments on loopback and free ports; asks the probes."""
    args = list(args)
    for flag, value in (("--listen", "127.0.0.1"), ("--port", "0"), ("--web-port", "0"),
                        ("--admin-listen", "127.0.0.1:0"), ("--registry", "redis://127.0.0.1:1")):
        if flag in args:
            args[args.index(flag) + 1] = value
    process = subprocess.Popen([server, *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        first = process.stdout.readline()
        check("kestrune-server on" in first, f"{args}: no start line: {first!r}")
        ports = re.search(r"match ports ([0-9 ]+)", first)
        count = len(ports.group(1).split()) if ports else 0
        check(count == expect_matches, f"{args}: {count} matches, the manifest names {expect_matches} ports")
        admin = re.search(r"admin port ([0-9]+)", first)
        check(admin is not None, f"{args}: no admin port")
        if admin:
            for path, wanted in (("/healthz", 200), ("/readyz", 200)):
                status = 0
                for _ in range(50):
                    try:
                        status = urllib.request.urlopen(f"http://127.0.0.1:{admin.group(1)}{path}", timeout=2).status
                    except Exception as error:  # 503 while it starts, or not yet listening
                        status = getattr(error, "code", 0)
                    if status == wanted:
                        break
                    time.sleep(0.1)
                check(status == wanted, f"{args}: {path} answered {status}")
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    check(process.returncode == 0, f"{args}: exit status {process.returncode}")


def probes(container, admin_port):
    for probe, path in (("livenessProbe", "/healthz"), ("readinessProbe", "/readyz")):
        got = container.get(probe, {}).get("httpGet", {})
        check(got.get("path") == path and int(got.get("port", 0)) == admin_port,
              f"{container['name']}: {probe} is {got}, wanted {path} on {admin_port}")


image = re.compile(r"(^|/)kestrune-server:" + re.escape(version) + "$")

fleet, autoscaler = documents("fleet.yaml")
check(fleet["kind"] == "Fleet" and fleet["apiVersion"] == "agones.dev/v1", "fleet.yaml: not a Fleet")
check(autoscaler["kind"] == "FleetAutoscaler" and autoscaler["spec"]["fleetName"] == fleet["metadata"]["name"],
      "fleet.yaml: the autoscaler does not scale the fleet")
check(autoscaler["spec"]["policy"]["type"] == "Buffer", "fleet.yaml: the autoscaler keeps no buffer")
game = fleet["spec"]["template"]["spec"]
container = game["template"]["spec"]["containers"][0]
args = container["args"]
check(image.search(container["image"]) is not None, f"fleet: image {container['image']} is not kestrune-server:{version}")
check(option(args, "--role") == "match", "fleet: not the match role")
first, matches = int(option(args, "--port")), int(option(args, "--matches"))
named = [(p["name"], p["containerPort"]) for p in game["ports"]]
check(named == [(f"match-{i}", first + i) for i in range(matches)],
      f"fleet: ports {named} are not match-0.. at {first}..{first + matches - 1}")
admin_port = int(option(args, "--admin-listen").rsplit(":", 1)[1])
probes(container, admin_port)
check(game["template"]["spec"]["terminationGracePeriodSeconds"] > 60, "fleet: the grace period is shorter than a drain")
run_role(args, matches)

web, service = documents("web.yaml")
check(web["kind"] == "Deployment" and service["kind"] == "Service", "web.yaml: not a Deployment and a Service")
container = web["spec"]["template"]["spec"]["containers"][0]
args = container["args"]
check(image.search(container["image"]) is not None, f"web: image {container['image']}")
check(option(args, "--role") == "web", "web: not the web role")
check(service["spec"]["ports"][0]["targetPort"] == int(option(args, "--web-port")), "web: the Service misses the web port")
check(option(args, "--registry") == option(fleet["spec"]["template"]["spec"]["template"]["spec"]["containers"][0]["args"],
                                           "--registry"), "web and fleet use different registries")
probes(container, int(option(args, "--admin-listen").rsplit(":", 1)[1]))
run_role(args, 0)

redis, redis_service = documents("redis.yaml")
check(redis["kind"] == "Deployment" and redis_service["metadata"]["name"] == "kestrune-redis",
      "redis.yaml: the Service is not the registry's host")

for problem in problems:
    print("manifest:", problem)
print(f"{0 if problems else 1} passed, {1 if problems else 0} failed")
sys.exit(1 if problems else 0)
