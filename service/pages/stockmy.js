// The watch-list page: one row per entry, quotes fetched from the page server and handed to
// the client one line per entry.
var M = this.Meridex;
var watchEntries = [];
var alertStates = {};
var lastQuotes = {};
// Per stock, the own time and the line of the last quote handed to the client.
var lastSent = {};
// Quotes cannot be trusted as live: the page server is out of reach or its source fails.
var feedDown = false;
var lastGoodTime = '';

function isEntry(text) {
  return /^i?[0-9]{6}$/.test(text);
}

function rowOf(code) {
  return document.getElementById('sc' + code);
}

function paintAlert(code) {
  var row = rowOf(code);
  if (row) {
    row.className = 'row alert-' + (alertStates[code] || '0');
  }
}

function paintQuote(code) {
  var q = lastQuotes[code];
  var row = rowOf(code);
  if (!row || !q) {
    return;
  }
  // Grey: not live, whatever its colour would say.
  var cls = feedDown || q.state === 'stale' ? 'stale' : M.trendClass(q.change);
  document.getElementById('nm' + code).textContent = q.name;
  var price = document.getElementById('pr' + code);
  price.textContent = q.price;
  price.className = 'num ' + cls;
  var change = document.getElementById('ch' + code);
  var halted = q.state === 'halted';
  change.textContent = halted ? '停牌' : M.signed(q.change) + '%';
  change.className = 'num ' + (halted ? 'halted' : cls);
}

function repaintQuotes() {
  watchEntries.forEach(paintQuote);
}

function hhmmss(time) {
  return String(time || '').slice(11, 19);
}

// The market in a trader's words, with the time of the newest quote; null when nothing is
// wrong with the feed, else the words say since when.
function marketWords(reply, quotes) {
  var newest = '';
  var stale = false;
  quotes.forEach(function (q) {
    if (q.time && q.time > newest) {
      newest = q.time;
    }
    stale = stale || q.state === 'stale';
  });
  if (reply.failing_since) {
    return { text: '网络异常 ' + hhmmss(reply.failing_since) + '起', warn: true };
  }
  if (reply.market === 'open' && stale) {
    return { text: '行情延迟 ' + hhmmss(newest), warn: true };
  }
  var words = { open: '交易中', auction: '集合竞价', 'break': '午间休市' }[reply.market];
  if (words) {
    return { text: words + ' ' + hhmmss(newest || reply.time), warn: false };
  }
  // Closed: after today's session, or a day without one.
  var today = String(reply.time || '').slice(0, 10);
  if (newest && newest.slice(0, 10) === today) {
    return { text: '已收盘 ' + hhmmss(newest), warn: false };
  }
  return { text: '休市' + (newest ? ' ' + newest.slice(5, 10) : ''), warn: false };
}

function showHeader(words) {
  var clock = document.getElementById('clock');
  clock.textContent = words.text;
  clock.className = 'clock' + (words.warn ? ' warn' : '');
}

// Only live quotes newer than the last one sent reach the client: an auction price may still
// be withdrawn, and a stale, halted or repeated quote would be judged as if it were news.
function isNews(code, q, line) {
  if (q.state !== 'open') {
    return false;
  }
  var last = lastSent[code];
  return !last || q.time > last.time || (q.time === last.time && line !== last.line);
}

function makeRow(code) {
  var digits = code.replace(/^i/, '');
  var actions = [
    M.el('a', {
      className: 'act bell', title: '提醒设置', text: '铃',
      onclick: function () {
        var q = lastQuotes[code];
        if (q) {
          M.callClient('CB_ShowWarningSetDlg', q.name + '|' + q.price);
        }
      }
    })
  ];
  if (code.charAt(0) !== 'i') {
    actions.push(M.el('a', {
      className: 'act', title: '诊断', text: '诊',
      onclick: function () { M.callClient('CB_DiagnStock', digits); }
    }));
  }
  actions.push(M.el('a', {
    className: 'act del', title: '删除', text: '删',
    onclick: function () { M.callClient('CB_DeleteSelfStock', code); }
  }));
  return M.el('tr', { id: 'sc' + code, className: 'row alert-0' }, [
    M.el('td', { className: 'name' }, [
      M.el('div', { id: 'nm' + code, text: '--' }),
      M.el('div', { className: 'code', text: digits })
    ]),
    M.el('td', { id: 'pr' + code, className: 'num', text: '--' }),
    M.el('td', { id: 'ch' + code, className: 'num', text: '--' }),
    M.el('td', { className: 'acts' }, actions)
  ]);
}

function render() {
  var body = document.getElementById('rows');
  M.clear(body);
  watchEntries.forEach(function (code) {
    body.appendChild(makeRow(code));
    paintQuote(code);
    paintAlert(code);
  });
  M.show(document.getElementById('empty'), watchEntries.length === 0);
}

// Fetches quotes for every entry and paints them; with `report` each entry's quote line
// goes to the client, in the order of the list.
function fetchQuotes(report) {
  var entries = watchEntries.slice();
  if (entries.length === 0) {
    return Promise.resolve(0);
  }
  return M.getJson('/soft/quotes?codes=' + entries.join(',')).then(function (reply) {
    var byCode = {};
    var quotes = reply.quotes || [];
    quotes.forEach(function (q) { byCode[q.code] = q; });
    feedDown = !!reply.failing_since;
    lastGoodTime = reply.time || lastGoodTime;
    if (report) {
      // The ticker greys a stock whose lines stop while the market trades.
      M.callClient('CB_MarketState', reply.market || '');
    }
    var sent = 0;
    entries.forEach(function (code) {
      var q = byCode[code];
      if (!q) {
        return;
      }
      lastQuotes[code] = q;
      paintQuote(code);
      var line = M.quoteLine(q);
      if (report && isNews(code, q, line) && M.callClient('CB_RefreshSelfStockInfo', line)) {
        lastSent[code] = { time: q.time, line: line };
        sent += 1;
      }
    });
    showHeader(marketWords(reply, quotes));
    return sent;
  }, function () {
    feedDown = true;
    repaintQuotes();
    showHeader({ text: '网络异常' + (lastGoodTime ? ' ' + hhmmss(lastGoodTime) + '起' : ''), warn: true });
    return 0;
  });
}

function stockreload(list) {
  var seen = {};
  watchEntries = String(list || '').split('|').filter(function (code) {
    var fresh = isEntry(code) && !seen[code];
    seen[code] = true;
    return fresh;
  });
  render();
  return fetchQuotes(false);
}

function sendrefreshrequest() {
  return fetchQuotes(true);
}

function changealertstate(selector, state) {
  var code = String(selector || '').replace(/^#sc/, '');
  alertStates[code] = String(state);
  paintAlert(code);
}

function buildPage() {
  var app = document.getElementById('app');
  app.appendChild(M.el('div', { className: 'bar' }, [
    M.el('span', { className: 'title', text: '我的自选股' }),
    M.el('span', { id: 'clock', className: 'clock' }),
    M.el('a', {
      className: 'btn', text: '刷新',
      onclick: function () {
        if (!M.callClient('CB_BtnRefreshSelfStock')) {
          fetchQuotes(false);
        }
      }
    })
  ]));
  app.appendChild(M.el('table', { className: 'list' }, [
    M.el('thead', {}, [M.el('tr', {}, [
      M.el('th', { text: '名称' }), M.el('th', { text: '现价' }),
      M.el('th', { text: '涨跌幅' }), M.el('th', { text: '' })
    ])]),
    M.el('tbody', { id: 'rows' })
  ]));
  app.appendChild(M.el('div', { id: 'empty', className: 'empty', text: '自选股为空，请在上方搜索框中添加股票。' }));
  render();
  // Keeps the figures fresh on screen; the client's own timer asks for the quote lines.
  setInterval(function () {
    if (document.visibilityState !== 'hidden') {
      fetchQuotes(false);
    }
  }, 5000);
  if (!M.hosted()) {
    // In an ordinary browser: the demo list, so the page shows something.
    var fromUrl = /[?&]list=([^&]*)/.exec(location.search || '');
    stockreload(fromUrl ? decodeURIComponent(fromUrl[1]) : '600000|000001|i000001|300750');
  }
}

buildPage();
