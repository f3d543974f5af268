// Shows the live race data: asks the server-side program racedata.php for the session's flag,
// the number of entries and a page of the standings, one page after the other, every few
// seconds. The program reads racedata.xml, which the timing program rewrites every second.

var offset = -1; // the first racer of the next page, from 0; -1 before the first page
var retryMs = 1000;

function inputNumber(id, fallback) {
  var input = document.getElementById(id);
  if (!input)
    return null;
  var value = parseInt(input.value, 10);
  return isNaN(value) ? fallback : value;
}

// What the page's fields ask for: racers per page, first and last position, page time.
function readSettings() {
  var settings = {};
  settings.perPage = inputNumber("maxPerPage", 10);
  settings.first = Math.max(1, inputNumber("startPos", 1));
  settings.last = inputNumber("endPos", 999);
  if (settings.last == 0)
    settings.last = 999;
  var seconds = inputNumber("rate", 3);
  if (seconds === null) {
    settings.pageMs = 3000;
  } else {
    settings.pageMs = seconds * 1000;
    if (settings.pageMs < 1000 || settings.pageMs > 9900)
      settings.pageMs = 1000;
  }
  return settings;
}

// One GET to the program in this folder; the answer's text, or "BAD" when none came.
function ask(query, answered) {
  var request = new XMLHttpRequest();
  request.onreadystatechange = function () {
    if (request.readyState != 4)
      return;
    answered(request.status == 200 ? request.responseText.trim() : "BAD");
  };
  request.open("GET", "racedata.php?" + query, true);
  request.send(null);
}

// Asks until the program can read the data: "BAD" while the file is being replaced or empty.
function askReadable(query, answered) {
  ask(query, function (answer) {
    if (answer == "BAD")
      setTimeout(function () { askReadable(query, answered); }, retryMs);
    else
      answered(answer);
  });
}

var flagLines = {
  "Green": ["Green Flag", ["green.jpg"]],
  "Yellow": ["Yellow Flag", ["yellow.jpg"]],
  "Red": ["Red Flag", ["red.jpg"]],
  "Pre-Start": ["Pre-Start", ["blue.jpg"]],
  "White": ["White", ["white.jpg"]],
  "Checkered": ["Checkered Flag", ["checkered.jpg"]],
  "": ["Blank Flag", ["checkered.jpg", "green.jpg"]]
};

function showFlag(flag) {
  var line = flagLines.hasOwnProperty(flag) ? flagLines[flag] : null;
  if (!line)
    return; // "Stop" and anything else leave the line as it is
  var html = "RACE STATUS: <b>" + line[0] + "</b>";
  for (var i = 0; i < line[1].length; i++)
    html += ' <img src="' + line[1][i] + '" width="30" height="30" alt="">';
  document.getElementById("raceStatus").innerHTML = html;
}

function cycle() {
  var settings = readSettings();
  askReadable("q=SESSION", function () {
    askReadable("q=FLAG", function (flag) {
      showFlag(flag);
      askReadable("q=ENTRIES", function (entries) {
        document.getElementById("entries").textContent = entries;
        var total = parseInt(entries, 10) || 0;
        if (offset < 0 || offset >= total)
          offset = settings.first - 1;
        var query = "curPos=" + offset + "&endPos=" + settings.last +
                    "&maxPerPage=" + settings.perPage;
        ask(query, function (table) {
          if (table != "BAD")
            document.getElementById("results").innerHTML = table;
          offset += settings.perPage;
          if (offset > settings.last - 1)
            offset = settings.first - 1;
          setTimeout(cycle, settings.pageMs);
        });
      });
    });
  });
}

function startRaceData() {
  cycle();
}
